#include "Features/Recovery/RecoveryModel.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/ReviewStore.h"
#include "Features/Shell/ReviewStoreLink.h"
#include "Features/Shell/RootView.h"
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

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using test::click;
using test::measuredItem;
using test::shown;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The road a person walks to clean and to put back: the application's root and window frame over
// a Review store and history of the test's own (in a temporary home), the tray opened from its
// island, the button pressed. The files must end in the Trash and in the history, and leave the
// list; then Recovery, reached from the tray, puts them back without replacing anything.
TEST(CleanRoad, TheTrayOpenedFromItsIslandMovesItemsToTheTrashAndRecoveryPutsThemBack) {
    test::TempTree tree;
    const fs::path home = test::useOwnHome(tree);

    const fs::path cache = tree.file("home/.cache/app/blob.bin", 8192);
    const fs::path image = tree.file("home/Downloads/disk.iso", 4096, 'i');
    const fs::path notes = tree.file("home/Documents/notes.txt", 2048, 'n');
    test::OwnReviewStore own(tree.path("history/history.sqlite"), home.string());
    ReviewStore& store = own.store;
    store.add({measuredItem(cache), measuredItem(image), measuredItem(notes)}, {});
    ASSERT_EQ(store.selectedCount(), 3);

    test::EmptyRoadRoot road(own);
    RootView& root = road.root;

    auto loaded = test::loadWindow(&root, &store);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();

    QQuickItem* island = shown(loaded.object.get(), "reviewIsland");
    ASSERT_NE(island, nullptr);
    click(loaded, island);
    ASSERT_TRUE(store.isTrayOpen());
    loaded.settle();

    QQuickItem* move = test::shownInStandingTray(loaded, "moveToTrash");
    ASSERT_NE(move, nullptr) << loaded.warningText().toStdString();
    click(loaded, move);
    ASSERT_TRUE(test::waitFor([&] { return store.phaseName() == "finished"; }))
        << store.phaseName().toStdString();

    const fs::path trash = home / ".local/share/Trash";
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_FALSE(fs::exists(image));
    EXPECT_TRUE(fs::exists(trash / "files/blob.bin"));
    EXPECT_TRUE(fs::exists(trash / "files/disk.iso"));
    EXPECT_TRUE(fs::exists(trash / "info/blob.bin.trashinfo"));
    EXPECT_TRUE(store.list().items.empty());

    const auto* finished = store.phaseValue().as<ReviewPhase::Finished>();
    ASSERT_NE(finished, nullptr);
    const auto history = own.history->store();
    ASSERT_TRUE(history.has_value());
    const auto rows = (*history)->items(finished->report.session.id);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 3u);
    for (const HistoryItem& row : *rows)
        EXPECT_EQ(row.status, ItemStatus::trashed);

    // Recovery, from the tray's result: the session of today, its items in the Trash.
    loaded.settle();
    QQuickItem* openRecovery = shown(loaded.object.get(), "openRecovery");
    ASSERT_NE(openRecovery, nullptr);
    click(loaded, openRecovery);
    // The tray slides away before the page beneath takes clicks again.
    test::runUntil([&] {
        loaded.settle();
        return shown(loaded.object.get(), "trayGlass") == nullptr;
    });
    RecoveryModel* recovery = root.recoveryObject();
    ASSERT_NE(recovery, nullptr);
    test::runUntil([&] { return recovery->state() == RecoveryModel::State::loaded; });
    loaded.settle();
    ASSERT_NE(shown(loaded.object.get(), "recoveryView"), nullptr);
    ASSERT_EQ(recovery->entries().size(), 1u);
    const RowListModel* sessions = recovery->entryList();
    EXPECT_EQ(sessions->data(sessions->index(0), RowListModel::role(RecoveryEntryRole::dayTitle)).toString(),
              "Today");
    const RowListModel* lines = recovery->rowList();
    ASSERT_EQ(lines->count(), 3);
    for (int i = 0; i < lines->count(); ++i)
        EXPECT_EQ(lines->data(lines->index(i), RowListModel::role(RecoveryRowRole::stateText)).toString(),
                  "In the Trash");

    // Something new at one item's place: that one stays in the Trash, the others come back.
    tree.text("home/Documents/notes.txt", "written since");
    QQuickItem* putAll = shown(loaded.object.get(), "recoveryPutAllBack");
    ASSERT_NE(putAll, nullptr);
    click(loaded, putAll);
    test::runUntil([&] { return !recovery->isWorking() && recovery->conflictCount() == 1; });
    test::runUntil([&] { return own.queue.isIdle(); });
    EXPECT_EQ(contents(cache), std::string(8192, 'x'));
    EXPECT_EQ(contents(image), std::string(4096, 'i'));
    EXPECT_FALSE(fs::exists(trash / "info/blob.bin.trashinfo"));
    EXPECT_FALSE(fs::exists(trash / "info/disk.iso.trashinfo"));
    // The tray's result counted them in the Trash: it is not shown again.
    EXPECT_EQ(store.phaseName(), "editing");
    EXPECT_TRUE(fs::exists(trash / "files/notes.txt"));
    const auto after = (*history)->items(finished->report.session.id);
    ASSERT_TRUE(after.has_value());
    for (const HistoryItem& row : *after)
        EXPECT_EQ(row.status,
                  row.originalPath == notes.string() ? ItemStatus::trashed : ItemStatus::restored);

    loaded.settle();
    QObject* conflict = test::findNamed(loaded.object.get(), "recoveryConflict");
    ASSERT_NE(conflict, nullptr);
    EXPECT_TRUE(conflict->property("visible").toBool());
    EXPECT_EQ(conflict->property("title").toString(), "Something else is in its place");
    QObject* skip = test::findNamed(conflict, "recoverySkip");
    ASSERT_NE(skip, nullptr);
    QMetaObject::invokeMethod(skip, "clicked");
    EXPECT_EQ(recovery->conflictCount(), 0);
    EXPECT_TRUE(fs::exists(trash / "files/notes.txt"));
    EXPECT_EQ(contents(notes), "written since");

    // Recovery's Trash button leads to the Trash page, where that item waits.
    QQuickItem* toTrash = shown(loaded.object.get(), "recoveryTrashButton");
    ASSERT_NE(toTrash, nullptr);
    click(loaded, toTrash);
    loaded.settle();
    EXPECT_EQ(root.navigator().selection(), SidebarSection::cleanup);
    EXPECT_EQ(root.navigator().cleanupPage(), CleanupPage::trash);
    EXPECT_NE(shown(loaded.object.get(), "trashScreen"), nullptr);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// The tray's result opens Recovery at the session the result belongs to: not the one Recovery showed
// before, nor the newest by date when the clock moved back between two cleans.
TEST(CleanRoad, TheResultsRecoveryButtonOpensTheSessionJustMade) {
    test::TempTree tree;
    const fs::path home = test::useOwnHome(tree);
    std::atomic<double> clock = 800'000'000;
    test::OwnReviewStore own(tree.path("history/history.sqlite"), home.string(),
                             [&clock] { return clock.load(); });
    ReviewStore& store = own.store;
    test::EmptyRoadRoot road(own);
    RootView& root = road.root;
    RecoveryModel* recovery = root.recoveryObject();
    ASSERT_NE(recovery, nullptr);
    auto loaded = test::loadWindow(&root, &store);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();

    // Cleans one file through the tray, then presses the result's Recovery: the session it made.
    const auto cleanAndOpenRecovery = [&](const char* name) -> std::optional<Uuid> {
        store.add({measuredItem(tree.file(std::string("home/Downloads/") + name, 4096))}, {});
        store.setTrayOpen(true);
        QQuickItem* move = test::shownInStandingTray(loaded, "moveToTrash");
        if (!move)
            return std::nullopt;
        click(loaded, move);
        if (!test::waitFor([&] { return store.phaseName() == "finished"; }))
            return std::nullopt;
        const Uuid made = store.phaseValue().as<ReviewPhase::Finished>()->report.session.id;
        QQuickItem* openRecovery = test::shownInStandingTray(loaded, "openRecovery");
        if (!openRecovery)
            return std::nullopt;
        click(loaded, openRecovery);
        test::waitFor([&] {
            loaded.settle();
            return own.queue.isIdle() && recovery->state() == RecoveryModel::State::loaded &&
                   shown(loaded.object.get(), "recoveryView") != nullptr;
        });
        store.done();
        return made;
    };
    const auto first = cleanAndOpenRecovery("first.iso");
    ASSERT_TRUE(first);
    EXPECT_EQ(recovery->selectedID().toStdString(), first->text());
    clock = 800'000'000 - 86'400; // the clock moved back a day
    const auto second = cleanAndOpenRecovery("second.iso");
    ASSERT_TRUE(second);
    ASSERT_EQ(recovery->entries().size(), 2u);
    EXPECT_EQ(recovery->entries().front().entry.session.id, *first); // newest by date
    EXPECT_EQ(recovery->selectedID().toStdString(), second->text());
    EXPECT_EQ(recovery->selection(), second);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

} // namespace
} // namespace kelvarin
