/*
 * Plays the Large Files section end to end in a loaded QML window, with RootView's own model and a
 * review store working over a small temporary tree. The gate's scan request leads to a scan, whose
 * results become the model's rows and then list items; a checked row goes through ReviewStoreLink
 * into the store. Scanning, filtering and adding finish later, so each is followed by a wait on
 * model, window or store state. The window is settled before items are looked up, because it has
 * to catch up with the model first.
 */
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/Review/ReviewStore.h"
#include "Features/Shell/ReviewStoreLink.h"
#include "Features/Shell/RootView.h"
#include "tests/Features/Shell/RoadTestSupport.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/TempTree.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using test::runUntil;

// The road through Large Files in the window: the section shows its gate, the scan lists the
// home's large file, its box is checked, "Add to Review" sends it, and the tray holds it.
TEST(LargeFilesRoad, AListedFileIsCheckedAndSentToTheTray) {
    test::testApplication();
    test::TempTree tree;
    const fs::path home = tree.folder("home");
    const std::string clip = tree.file("home/Videos/clip.mkv", 1'500'000).string();
    // At 10 bytes both notes stay far below the threshold set further down, so the clip of
    // 1,500,000 bytes is the home's one row. The second note also makes Documents a real folder
    // for the later change of place.
    tree.file("home/notes.txt", 10);
    tree.file("home/Documents/notes.txt", 10);
    const std::string root = tree.root().string();

    test::OwnReviewStore own(tree.path("history/history.sqlite"), home.string());
    ReviewStore& store = own.store;
    test::DefaultsFile file(R"({"onboarding.completed": true, "selectedSection": "largeFiles"})");
    SettingsStore settings(*file.defaults);
    RootView::Services services;
    services.defaults = file.defaults.get();
    services.settings = &settings;
    services.makeSessions = [root, home](const SettingsStore&) {
        RuleSet rules = RuleSet::builtIn(home.string(), std::nullopt);
        return test::treeSessions(root, rules);
    };
    services.startUpdates = [] {};
    services.startCrashReports = [] {};
    services.largeFiles.standard = [] { return LargeFilesFilter::standard(ByteUnits::decimal); };
    // Declared before the RootView, which receives its address twice through the services, so the
    // link is destroyed after it.
    ReviewStoreLink review(store);
    services.review = &review;
    services.largeFilesReview = &review;
    RootView rootView(std::move(services));
    LargeFilesModel& model = *rootView.largeFilesObject();
    // Only the threshold changes in this copy of the model's filter. The same variable is used
    // again for the changes of place, so the limit of 1,000,000 holds there too.
    LargeFilesFilter filter = model.filter();
    filter.threshold = 1'000'000;
    model.setFilter(filter);

    auto loaded = test::loadWindow(&rootView, &store);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();

    QQuickItem* gate = test::shown(loaded.object.get(), "largeFilesGate");
    ASSERT_NE(gate, nullptr) << loaded.warningText().toStdString();
    // Raises the gate's signal by name through Qt's meta-object system, so the test needs no C++
    // type for the gate.
    QMetaObject::invokeMethod(gate, "scanRequested");
    // Three conditions together, so that neither results of an older filter nor a row still
    // without its final status ends the wait.
    runUntil([&] {
        return model.isCurrent() && model.rows().size() == 1 &&
               model.rows()[0].status.kind == LargeFileStatus::Case::available;
    });
    // The gate stays up for its finishing pause, then the list replaces it.
    runUntil([&] {
        loaded.settle();
        return test::shown(loaded.object.get(), "largeFileRow") != nullptr;
    });
    QQuickItem* row = test::shown(loaded.object.get(), "largeFileRow");
    EXPECT_EQ(row->property("path").toString().toStdString(), clip);

    // The inspector follows the selection through the toolbar's changes of place without a
    // script error: the whole disk, a folder without the file (no rows), home again, and the
    // selection cleared and made again.
    model.selectRow(0);
    loaded.settle();
    ASSERT_NE(test::shown(loaded.object.get(), "largeFileInspector"), nullptr);
    // The wait asks only for current results, not for a row count, because Documents has none.
    // Home comes last: the checks after the loops need the clip back as the single row.
    for (const auto& scope :
         {LargeFilesFilter::Scope::disk(), LargeFilesFilter::Scope::at((home / "Documents").string()),
          LargeFilesFilter::Scope::home()}) {
        filter.scope = scope;
        model.setFilter(filter);
        runUntil([&] { return model.isCurrent(); });
        loaded.settle();
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
    // -1 clears the selection and 0 selects the first row again.
    for (int selected : {-1, 0}) {
        model.selectRow(selected);
        loaded.settle();
    }
    ASSERT_EQ(model.rows().size(), 1u);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    // Looked up afresh, since the list was emptied on the way and the earlier item may have been
    // destroyed with its row.
    row = test::shown(loaded.object.get(), "largeFileRow");
    ASSERT_NE(row, nullptr);

    QQuickItem* check = test::shown(row, "rowCheck");
    ASSERT_NE(check, nullptr);
    test::click(loaded, check);
    EXPECT_EQ(model.pickedCount(), 1);
    loaded.settle();
    QQuickItem* add = test::shown(loaded.object.get(), "addToReview");
    ASSERT_NE(add, nullptr);
    test::click(loaded, add);
    // Adding goes on after the click returns, so the wait covers both the model's end of the send
    // and the item's arrival in the store.
    runUntil([&] { return !model.isAdding() && store.list().items.size() == 1; });
    EXPECT_EQ(store.list().items.front().path(), clip);
    EXPECT_EQ(model.pickedCount(), 0);

    loaded.settle();
    QQuickItem* island = test::shown(loaded.object.get(), "reviewIsland");
    ASSERT_NE(island, nullptr);
    test::click(loaded, island);
    EXPECT_TRUE(store.isTrayOpen());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

} // namespace
} // namespace kelvarin
