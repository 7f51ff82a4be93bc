/*
 * Takes one large file from a scan to the Review store without a window, calling the model
 * directly where a person would click. The scan session feeds ScanSessions, the model lists its
 * files, and the link passes the checked one to the store. The filter is set and the model is
 * running before the scan starts; after that the test waits on the model's state before each
 * check.
 */
#include "Features/LargeFiles/LargeFilesModel.h"
#include "Features/Resources/UserDefaults.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/Review/ReviewStore.h"
#include "Features/Shell/ReviewStoreLink.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/ReviewCollaborators.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace kelvarin {
namespace {

using test::runUntil;

// A checked large file of a startup-style scan over a temporary home reaches the real Review store.
TEST(LargeFilesToReview, ACheckedFileArrivesInReviewFromLargeFiles) {
    test::testApplication();
    test::TempTree tree;
    const std::string root = tree.root().string();
    const std::string home = root + "/home";
    const std::string clip = tree.file("home/Videos/clip.mkv", 1'500'000).string();
    tree.file("home/notes.txt", 10);

    HistoryQueue queue;
    ReviewStore store(
        test::reviewCollaborators(test::historyAt(tree.path("history/history.sqlite")), queue, home));
    ReviewStoreLink link(store);

    RuleSet rules = RuleSet::builtIn(home, std::nullopt);
    auto deps = ScanSession::Dependencies::production(root, rules);
    // Has to happen before deps is moved into the session; the session then runs without its quick
    // part.
    deps.quick.reset();
    auto startup =
        std::make_shared<ScanSession>(root, rules, InactivityPolicy{}, IgnoredFolders{}, std::move(deps));
    ScopeCoverage coverage;
    // A fixed mount list here and an empty volume list below keep the disks of the machine running
    // the test out of the result.
    coverage.mountPoints = [] { return std::vector<std::string>{"/"}; };
    ScanSessions sessions(
        startup, std::make_unique<VolumeMonitor>([] { return std::vector<MountedVolume>{}; }, false),
        coverage, [](const std::string& r) { return std::shared_ptr<ScanSession>(test::makeSession(r)); });

    auto defaults = UserDefaults::open(QString::fromStdString(tree.path("defaults.json").string()));
    LargeFilesModel::Dependencies modelDeps;
    modelDeps.standard = [] { return LargeFilesFilter::standard(ByteUnits::decimal); };
    LargeFilesModel model(sessions, &link, *defaults, std::move(modelDeps));
    LargeFilesFilter filter = model.filter();
    filter.threshold = 1'000'000;
    model.setFilter(filter);
    model.setRunning(true);
    startup->startFullScan();
    // The clip's 1,500,000 bytes pass the threshold of 1,000,000 and the 10-byte note does not,
    // hence exactly one row.
    runUntil([&] {
        return model.isCurrent() && model.rows().size() == 1 &&
               model.rows()[0].status.kind == LargeFileStatus::Case::available;
    });
    EXPECT_EQ(model.rows()[0].file->path, clip);
    EXPECT_EQ(model.rows()[0].file->kind, LargeFileKind::video);

    model.setRowChecked(0, true);
    EXPECT_EQ(model.pickedCount(), 1);
    model.sendToReview();
    // Relies on isAdding being true once sendToReview returns; otherwise the wait would end at
    // once and the size check below would find an empty list.
    runUntil([&] { return !model.isAdding(); });

    ASSERT_EQ(store.list().items.size(), 1u);
    const ReviewItem& item = store.list().items.front();
    EXPECT_EQ(item.path(), clip);
    EXPECT_EQ(item.source, ModuleID::largeFiles);
    EXPECT_EQ(item.source.rawValue, "QZ-05");
    EXPECT_EQ(item.ruleID, "files.user-picked");
    // Nothing was turned away, and a successful send also clears the check marks.
    EXPECT_EQ(model.lastRejected(), 0);
    EXPECT_TRUE(model.checked().empty());
    // The Review list tells the rows at once.
    EXPECT_EQ(model.rows()[0].status.kind, LargeFileStatus::Case::inReview);
    // Lets the model come to rest before the sessions, link and store it works with are destroyed
    // at the end of the test.
    runUntil([&] { return !model.isBusy(); });
}

} // namespace
} // namespace kelvarin
