/*
 * Drives the Trash page end to end, with real files in a private home, a real history store and
 * the shell's QML in a window. Cleaning puts two files in the Trash, where a third is planted by
 * hand; the page is then worked by clicks and keys. After each action the test waits for the model
 * and the history queue, then compares three views of the result: the page, the disk and the
 * recorded status. The steps build on one another, so their order matters: the deletion leaves the
 * single row that the put-back part starts from.
 */
#include "Cleanup/TrashReader.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/Review/ReviewStore.h"
#include "Features/Shell/ReviewStoreLink.h"
#include "Features/Shell/RootView.h"
#include "Features/Trash/TrashModel.h"
#include "tests/Cleanup/ReviewItemFixture.h"
#include "tests/Features/Shell/RoadTestSupport.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/TempTree.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using test::allShown;
using test::click;
using test::measuredItem;
using test::shown;

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// fails when the file is missing.
std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The road to deleting for good: clean two files through the tray, find them on the Trash page
// apart from another client's file, refuse with Return, delete one, put the other back.
TEST(TrashRoad, OursAreDeletedOrPutBackFromTheTrashPageAndAnotherClientsItemIsLeftAlone) {
    test::TempTree tree;
    // Comes before the store is built and anything is cleaned, since the Trash checked below is
    // the one under this home.
    const fs::path home = test::useOwnHome(tree);

    const fs::path big = tree.file("home/Downloads/big.iso", 64 * 1024);
    const fs::path small = tree.file("home/Documents/small.txt", 4096);
    test::OwnReviewStore own(tree.path("history/history.sqlite"), home.string());
    ReviewStore& store = own.store;
    store.add({measuredItem(big), measuredItem(small)}, {});
    store.clean();
    // Cleaning goes on after clean() returns, so the event loop has to run until the phase says it
    // is over.
    test::runUntil([&] { return store.phaseName() == "finished"; });
    const fs::path trash = home / ".local/share/Trash";
    ASSERT_TRUE(fs::exists(trash / "files/big.iso"));
    // Another client's item, with its info, in the same Trash.
    std::ofstream(trash / "files/theirs.txt") << "not ours";
    // Kept in a variable so the info file can be compared byte for byte after the deletion.
    const std::string theirInfo = "[Trash Info]\nPath=theirs.txt\nDeletionDate=2026-05-09T06:13:20\n";
    std::ofstream(trash / "info/theirs.txt.trashinfo") << theirInfo;

    test::EmptyRoadRoot road(own);
    RootView& root = road.root;
    // Only the private home's Trash is read.
    root.trashObject()->setReader([](const std::vector<HistoryItem>& items, std::stop_token stop) {
        TrashReader reader;
        reader.volumes = [] {
            TrashEnvironment environment = TrashEnvironment::current();
            // With no mount points left, foldersOf has no other volumes to offer. Otherwise items
            // in the Trash of a disk mounted on the test machine could be listed too and upset the
            // exact counts below.
            environment.mountPoints.clear();
            return TrashReader::foldersOf(environment);
        };
        return reader.read(items, std::move(stop));
    });

    // Both required properties are handed over at creation, as QML refuses to create the object
    // without them.
    auto loaded = test::loadQmlText(R"(
import QtQuick
import Kelvarin.HUD
import Kelvarin.Review
import Kelvarin.Shell
Item {
    id: host
    required property var application
    required property var store
    width: 1280; height: 800
    // As the application window: window keys go to the topmost claim.
    KeyDispatcher { window: host.Window.window }
    ShellFrame { anchors.fill: parent; rootView: host.application; reviewStore: host.store }
}
)",
                                    {{"application", QVariant::fromValue(static_cast<QObject*>(&root))},
                                     {"store", QVariant::fromValue(static_cast<QObject*>(&store))}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();

    TrashModel& model = *root.trashObject();
    // The Trash page's entry is looked up only after the cleanup section is selected and the scene
    // has settled.
    root.navigator().setSelection(SidebarSection::cleanup);
    loaded.settle();
    QQuickItem* trashPage = shown(loaded.object.get(), "page-trash");
    ASSERT_NE(trashPage, nullptr);
    click(loaded, trashPage);
    // Waits on both: a loaded model alone does not tell that the history queue has finished its
    // work.
    test::runUntil([&] { return model.state() == TrashModel::State::loaded && own.queue.isIdle(); });
    loaded.settle();

    // Three files lie in the Trash: two matched to the history as ours, one left over as
    // another's. These counts are asserted first because the rows are indexed below.
    ASSERT_EQ(model.mineList()->count(), 2);
    ASSERT_EQ(model.otherCount(), 1);
    ASSERT_NE(shown(loaded.object.get(), "trashScreen"), nullptr) << model.displayName().toStdString();
    ASSERT_NE(shown(loaded.object.get(), "trashList"), nullptr) << model.displayName().toStdString();
    const auto mineRows = allShown(loaded.object.get(), "trashMineRow");
    ASSERT_EQ(mineRows.size(), 2u);
    EXPECT_EQ(mineRows[0]->property("name").toString(), "big.iso");
    EXPECT_EQ(mineRows[1]->property("name").toString(), "small.txt");
    const auto otherRows = allShown(loaded.object.get(), "trashOtherRow");
    ASSERT_EQ(otherRows.size(), 1u);
    EXPECT_EQ(otherRows[0]->property("name").toString(), "theirs.txt");

    // Check the first and ask to delete it: Return cancels.
    click(loaded, test::itemsNamed(mineRows[0], "mineCheck").front());
    ASSERT_EQ(model.deletableCount(), 1);
    click(loaded, shown(loaded.object.get(), "deleteButton"));
    loaded.settle();
    ASSERT_TRUE(model.isConfirming());
    QTest::keyClick(loaded.window.get(), Qt::Key_Return);
    loaded.settle();
    EXPECT_FALSE(model.isConfirming());
    EXPECT_TRUE(fs::exists(trash / "files/big.iso"));

    // The check survived the cancel, so the same button asks again without another selection.
    click(loaded, shown(loaded.object.get(), "deleteButton"));
    loaded.settle();
    QQuickItem* confirm = shown(loaded.object.get(), "confirmDeleteButton");
    ASSERT_NE(confirm, nullptr);
    click(loaded, confirm);
    test::runUntil([&] { return model.hasOutcome() && own.queue.isIdle(); });
    loaded.settle();
    QQuickItem* deletedLine = shown(loaded.object.get(), "deletedLine");
    ASSERT_NE(deletedLine, nullptr);
    EXPECT_EQ(deletedLine->property("title").toString(), "1 item");
    EXPECT_FALSE(fs::exists(trash / "files/big.iso"));
    // The info file must go together with its content; left behind, it would describe an item that
    // no longer exists.
    EXPECT_FALSE(fs::exists(trash / "info/big.iso.trashinfo"));
    EXPECT_EQ(contentsOf(trash / "files/theirs.txt"), "not ours");
    EXPECT_EQ(contentsOf(trash / "info/theirs.txt.trashinfo"), theirInfo);
    const auto history = own.history->store();
    ASSERT_TRUE(history.has_value());
    ASSERT_EQ(model.outcome()->deleted.size(), 1u);
    // Deleting for good keeps the history record and changes its status, so the item can still be
    // looked up by the id in the outcome.
    EXPECT_EQ((*history)->item(model.outcome()->deleted[0].id)->status, ItemStatus::deleted);
    QTest::keyClick(loaded.window.get(), Qt::Key_Return); // Done
    loaded.settle();
    EXPECT_FALSE(model.hasOutcome());

    // Put the other back from its row.
    ASSERT_EQ(model.mineList()->count(), 1);
    // Taken while the row still exists: the id is needed for the history checks after the list has
    // become empty.
    const Uuid smallID = model.mineList()->entry(0)->owner->id;
    QQuickItem* putBack = shown(loaded.object.get(), "putBackButton");
    ASSERT_NE(putBack, nullptr);
    // Something else stands where it was: Recovery's alert shows over this page, and skipping
    // leaves the item in the Trash.
    const std::string blocker = "in its place";
    std::ofstream(small) << blocker;
    click(loaded, putBack);
    test::runUntil([&] { return !model.recovery()->isWorking() && own.queue.isIdle(); });
    loaded.settle();
    ASSERT_EQ(model.recovery()->conflictCount(), 1);
    // Found as a plain object, with its visibility read as a property, so the same pointer can
    // also show that the alert has closed.
    QObject* alert = test::findNamed(loaded.object.get(), "recoveryConflict");
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->property("visible").toBool());
    // Emits the button's signal directly instead of sending a mouse click through the window.
    QMetaObject::invokeMethod(test::findNamed(alert, "recoverySkip"), "clicked");
    loaded.settle();
    EXPECT_EQ(model.recovery()->conflictCount(), 0);
    EXPECT_FALSE(alert->property("visible").toBool());
    // Skipping must leave the file in the way untouched, and the item must still count as trashed
    // so that it can be put back later.
    EXPECT_EQ(contentsOf(small), blocker);
    EXPECT_EQ((*history)->item(smallID)->status, ItemStatus::trashed);
    ASSERT_EQ(model.mineList()->count(), 1);

    fs::remove(small);
    // The button is looked up again, so nothing depends on an item from before the failed attempt.
    // With the blocker removed, the same action now succeeds.
    click(loaded, shown(loaded.object.get(), "putBackButton"));
    test::runUntil([&] { return !model.recovery()->isWorking() && own.queue.isIdle(); });
    EXPECT_TRUE(fs::exists(small));
    EXPECT_EQ((*history)->item(smallID)->status, ItemStatus::restored);
    EXPECT_EQ(model.mineList()->count(), 0);
    EXPECT_TRUE(fs::exists(trash / "files/theirs.txt"));
    // Checked last so that it covers QML warnings from the whole run, including the alert and the
    // emptied list.
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

} // namespace
} // namespace kelvarin
