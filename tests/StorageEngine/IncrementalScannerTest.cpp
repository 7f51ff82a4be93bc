/*
 * Checks that updating an earlier scan from a set of changed paths gives what a fresh scan of the
 * same disk would give. Most tests build a small tree, scan it as the base, change the disk, name
 * the touched folders as shallow or deep, and run the update on base and change set. The base has
 * to be scanned before the disk changes, or the update would have nothing to find. Further tests
 * cover the reasons for refusing an update, cancelling, completing a partial scan, a joined file
 * system, progress reports, and tree growth over repeated updates.
 */
#include "StorageEngine/IncrementalScanner.h"

#include "FileSystemPrimitives/BulkDirectoryReader.h"
#include "StorageEngine/TreeCompactor.h"
#include "tests/StorageEngine/UpdateTestSupport.h"
#include "tests/Support/ListingHooks.h"
#include "tests/Support/ManualClock.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using test::TempTree;
using SetDepth = ChangeSet::Depth;

// File sizes fall into two groups, 5 to 20 bytes and 6000 to 8000 bytes, so that a change can
// touch either. The cases below rely on these paths: removing a/b, for instance, also takes a
// nested folder with one file of each group.
void buildBase(TempTree& t) {
    t.file("a/big1", 6000);
    t.file("a/small1", 10);
    t.file("a/b/big2", 6500);
    t.file("a/b/c/small2", 20);
    t.file("a/b/c/big5", 7000);
    t.file("keep/deep/big3", 8000);
    t.file("keep/s", 5);
    t.file("x/big4", 6000);
    t.folder("empty");
}

// The reader an update lists with when a test does not replace it.
std::unique_ptr<DirectoryReading> updateReader() {
    return std::make_unique<BulkDirectoryReader>(BulkDirectoryReader::scanCapacity, true);
}

// Builds on the root path the scan recorded, so that changed paths are spelled as the base spells
// them. An empty relative path gives the root itself without a trailing slash; "a/b" gives the
// root path followed by "/a/b".
std::string under(const ScanResult& base, const std::string& relative) {
    return relative.empty() ? base.tree.rootPath : base.tree.rootPath + "/" + relative;
}

// The paths need not exist on disk, since some tests name things that have been removed.
ChangeSet changeSetOf(const ScanResult& base, const std::vector<std::pair<std::string, SetDepth>>& changes) {
    ChangeSet set;
    for (const auto& [relative, depth] : changes)
        set.insert(under(base, relative), depth);
    return set;
}

// One edit of the disk together with the change set that announces it.
struct DiskCase {
    const char* name;
    // Runs between the base scan and the update, on a tree freshly filled by buildBase.
    std::function<void(TempTree&)> change;
    // Relative to the root, "" being the root itself. The set has to lead the update to each edit:
    // a move from a to x names both parents. An entry may be gone by then: after a/b/c is removed,
    // a/b/c/small2 still stands for a change below a/b.
    std::vector<std::pair<std::string, SetDepth>> changes;
};

TEST(IncrementalScanner, UpdatedTotalsEqualAFreshScanForEveryKindOfChange) {
    const DiskCase cases[] = {
        {"a file is added", [](TempTree& t) { t.file("a/new", 7000); }, {{"a", SetDepth::shallow}}},
        {"a small file is added", [](TempTree& t) { t.file("a/tiny", 7); }, {{"a", SetDepth::shallow}}},
        {"a file is removed", [](TempTree& t) { fs::remove(t.path("a/big1")); }, {{"a", SetDepth::shallow}}},
        {"a file grows", [](TempTree& t) { t.file("a/b/big2", 12000); }, {{"a/b", SetDepth::shallow}}},
        {"a folder with contents is added",
         [](TempTree& t) { t.file("a/n/m/f", 9000); },
         {{"a", SetDepth::shallow}}},
        {"a folder with its subtree is removed",
         [](TempTree& t) { fs::remove_all(t.path("a/b")); },
         {{"a", SetDepth::shallow}}},
        {"a folder is replaced by a file",
         [](TempTree& t) {
             // The folder has to go first, as a file cannot be written where a folder of that name
             // stands.
             fs::remove_all(t.path("a/b"));
             t.file("a/b", 9000);
         },
         {{"a", SetDepth::shallow}}},
        {"a folder is replaced by a link",
         [](TempTree& t) {
             fs::remove_all(t.path("a/b"));
             // The target is resolved from a, the folder holding the link, so it points at x
             // inside the scanned tree. Following it would count x/big4 a second time.
             t.symlink("../x", "a/b");
         },
         {{"a", SetDepth::shallow}}},
        {"a folder is moved to another folder",
         [](TempTree& t) { fs::rename(t.path("a/b"), t.path("x/b2")); },
         {{"a", SetDepth::shallow}, {"x", SetDepth::shallow}}},
        {"a folder is renamed in place",
         [](TempTree& t) { fs::rename(t.path("a/b"), t.path("a/renamed")); },
         {{"a", SetDepth::shallow}}},
        {"a folder is replaced by another folder of the same name",
         [](TempTree& t) {
             // A listing of a shows a folder named b before and after, so the set also names a/b,
             // as deep, to have its new contents read.
             fs::remove_all(t.path("a/b"));
             t.file("a/b/other", 9500);
         },
         {{"a", SetDepth::shallow}, {"a/b", SetDepth::deep}}},
        {"changes below a deep folder",
         [](TempTree& t) {
             // The edits lie two levels and one level below a, yet a is the sole entry; its deep
             // mark has to cover them both.
             t.file("a/b/c/new", 10000);
             fs::remove(t.path("a/b/big2"));
         },
         {{"a", SetDepth::deep}}},
        {"nested shallow changes",
         [](TempTree& t) {
             // Here each level is named on its own as shallow, so the set holds folders that lie
             // inside one another.
             t.file("a/n1", 20);
             t.file("a/b/n2", 9000);
             t.file("a/b/c/n3", 30);
         },
         {{"a", SetDepth::shallow}, {"a/b", SetDepth::shallow}, {"a/b/c", SetDepth::shallow}}},
        {"a changed path that no longer exists",
         [](TempTree& t) { fs::remove_all(t.path("a/b/c")); },
         {{"a/b/c/small2", SetDepth::deep}}},
        {"sibling folders change together",
         [](TempTree& t) {
             t.file("keep/n", 9000);
             t.file("x/n", 30);
             // The removal of empty shows in the root's own listing, hence the "" entry next to
             // keep and x.
             fs::remove_all(t.path("empty"));
         },
         {{"keep", SetDepth::shallow}, {"x", SetDepth::shallow}, {"", SetDepth::shallow}}},
        {"a planned folder is gone from its parent",
         [](TempTree& t) { fs::remove_all(t.path("a/b")); },
         {{"a/b", SetDepth::shallow}, {"a/b/c", SetDepth::shallow}}},
        {"a planned folder became a file",
         [](TempTree& t) {
             // The set names keep/deep, which is now a file, and not its parent keep. The update
             // has to cope with an entry that can no longer be listed as a folder.
             fs::remove_all(t.path("keep/deep"));
             t.file("keep/deep", 9000);
         },
         {{"keep/deep", SetDepth::shallow}}},
        {"the root changes", [](TempTree& t) { t.file("top", 9000); }, {{"", SetDepth::shallow}}},
        {"nothing changed in a named folder", [](TempTree&) {}, {{"keep", SetDepth::shallow}}},
    };
    // Each case gets a new tree and a new base, so no edit carries over into the next one.
    for (const DiskCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        buildBase(tree);
        const ScanResult base = test::scanFolder(tree.root().string());
        c.change(tree);
        const auto outcome =
            IncrementalScanner{}.update(base, changeSetOf(base, c.changes), test::fixtureOptions());
        // The lines below read the update, so a refusal has to stop here. This leaves the whole
        // test, and the cases after the failing one do not run.
        ASSERT_TRUE(outcome.isUpdated()) << describe(outcome);
        test::expectSameAsFreshScan(outcome.update()->result);
        // Holds for the case without any edit too: a named folder is listed again even if nothing
        // in it turns out to differ.
        EXPECT_FALSE(outcome.update()->relistedRoots.empty());
        EXPECT_TRUE(
            std::is_sorted(outcome.update()->relistedRoots.begin(), outcome.update()->relistedRoots.end()));
    }
}

TEST(IncrementalScanner, LeavesTheBaseResultUntouched) {
    TempTree tree;
    buildBase(tree);
    const ScanResult base = test::scanFolder(tree.root().string());
    // Described before the update runs, so that a later change to the base's nodes would show up
    // in the comparison.
    const auto before = test::describeTree(base.tree);
    tree.file("a/new", 7000);
    const auto outcome = IncrementalScanner{}.update(base, changeSetOf(base, {{"a", SetDepth::shallow}}),
                                                     test::fixtureOptions());
    ASSERT_TRUE(outcome.isUpdated());
    EXPECT_EQ(test::describeTree(base.tree), before);
    EXPECT_EQ(base.tree.deadNodeCount, 0);
    // Nodes that the update replaced stay in the new tree and are counted as dead, while the
    // base's own count remains zero.
    EXPECT_GT(outcome.update()->result.tree.deadNodeCount, 0);
}

TEST(IncrementalScanner, SuccessiveUpdatesAppendToOneDeltaFragment) {
    TempTree tree;
    buildBase(tree);
    ScanResult result = test::scanFolder(tree.root().string());
    // Counted before the first update. The first round adds one fragment and the next two have to
    // reuse it: starting from 1, all three rounds expect 2.
    const std::size_t fragments = result.tree.fragments().size();
    for (int round = 0; round < 3; ++round) {
        tree.file("a/round" + std::to_string(round), 9000);
        auto outcome = IncrementalScanner{}.update(result, changeSetOf(result, {{"a", SetDepth::shallow}}),
                                                   test::fixtureOptions());
        ASSERT_TRUE(outcome.isUpdated()) << describe(outcome);
        // The updated result becomes the base of the next round, so errors would pile up and show
        // in the final comparison.
        result = std::move(outcome.update()->result);
        EXPECT_EQ(result.tree.fragments().size(), fragments + 1);
    }
    test::expectSameAsFreshScan(result);
}

TEST(IncrementalScanner, AnEmptyOrOutsideChangeSetGivesTheBaseBack) {
    TempTree tree;
    buildBase(tree);
    const ScanResult base = test::scanFolder(tree.root().string());
    ChangeSet outside;
    // Begins with the same characters as the root path but has no slash after them. Comparing
    // plain prefixes would wrongly take this path as lying inside the root.
    outside.insert(base.tree.rootPath + "-sibling/x", SetDepth::deep);
    outside.insert("/elsewhere", SetDepth::shallow);
    const auto outcome = IncrementalScanner{}.update(base, outside, test::fixtureOptions());
    ASSERT_TRUE(outcome.isUpdated());
    const ScanUpdate& update = *outcome.update();
    EXPECT_TRUE(update.relistedRoots.empty());
    EXPECT_EQ(update.statistics.pathsIgnored, 2);
    EXPECT_EQ(update.statistics.foldersListed, 0);
    // Time is measured even when no folder is listed.
    EXPECT_GT(update.statistics.duration.count(), 0);
    EXPECT_EQ(update.result.tree, base.tree);
    // The tree equals the base's, so the advice on compaction has to be the same as for the base.
    EXPECT_EQ(update.shouldCompact, TreeCompactor::shouldCompact(base));
}

TEST(IncrementalScanner, ReportsWhyOnlyAFullScanWillDo) {
    TempTree tree;
    buildBase(tree);
    const ScanResult base = test::scanFolder(tree.root().string());

    ScanResult withoutIndex = base;
    // Only the index is taken away. The change set is empty, so this reason is given even when
    // there is nothing to update.
    withoutIndex.hardLinks.reset();
    EXPECT_EQ(IncrementalScanner{}.update(withoutIndex, ChangeSet(), test::fixtureOptions()).rescanReason(),
              FullRescanReason::hardLinkIndexMissing());

    ChangeSet tooMany;
    // One path more than the limit. The names differ so that the set holds 50,001 entries, and the
    // reason has to carry that number. None of the paths exists on disk, which does not matter for
    // the count.
    for (int k = 0; k < 50'001; ++k)
        tooMany.insert(under(base, "a/n" + std::to_string(k)), SetDepth::shallow);
    EXPECT_EQ(IncrementalScanner{}.update(base, tooMany, test::fixtureOptions()).rescanReason(),
              FullRescanReason::tooManyChanges(50'001));

    // A deep change of the root would mean listing everything again, so a full scan is asked for.
    // A shallow change of the root is accepted, as the table of disk cases shows.
    EXPECT_EQ(IncrementalScanner{}
                  .update(base, changeSetOf(base, {{"", SetDepth::deep}}), test::fixtureOptions())
                  .rescanReason(),
              FullRescanReason::rootChanged());

    ScanResult tooManyWorkers = base;
    // The worker count comes from the base's configuration. The same shallow change of a is
    // accepted elsewhere with the fixture's own setting, so the 30 workers make the difference.
    tooManyWorkers.configuration.setConcurrency(30);
    EXPECT_EQ(
        IncrementalScanner{}
            .update(tooManyWorkers, changeSetOf(base, {{"a", SetDepth::shallow}}), test::fixtureOptions())
            .rescanReason(),
        FullRescanReason::noRoomForChanges());
}

// Together with the refusal of 50,001 paths this fixes the boundary: 50,000 is still allowed.
TEST(IncrementalScanner, ExactlyTheLimitOfChangedPathsStillPlans) {
    TempTree tree;
    buildBase(tree);
    const ScanResult base = test::scanFolder(tree.root().string());
    ChangeSet atLimit;
    for (int k = 0; k < 50'000; ++k)
        atLimit.insert(under(base, "a/gone" + std::to_string(k)), SetDepth::shallow);
    const auto outcome = IncrementalScanner{}.update(base, atLimit, test::fixtureOptions());
    ASSERT_TRUE(outcome.isUpdated()) << describe(outcome);
    // Every path falls back to its deepest existing folder: one listing of a.
    EXPECT_EQ(outcome.update()->relistedRoots.size(), 1u);
}

TEST(IncrementalScanner, CancellationIsReportedAsCancelled) {
    TempTree tree;
    buildBase(tree);
    const ScanResult base = test::scanFolder(tree.root().string());
    const ChangeSet changes = changeSetOf(base, {{"a", SetDepth::deep}});

    std::stop_source stopped;
    // Requested before the update starts, so its token is already stopped on entry.
    stopped.request_stop();
    EXPECT_TRUE(IncrementalScanner{}
                    .update(base, changes, test::fixtureOptions(), {}, stopped.get_token())
                    .isCancelled());
    // Stopped as the first listing ends: the round it belongs to is never merged.
    std::stop_source stopLater;
    // The hook keeps a reference to the stop source, which therefore has to outlive the update
    // below.
    const auto hooks = test::ListingHooks::stopAsListingEnds(1, [&stopLater] { stopLater.request_stop(); });
    EXPECT_TRUE(IncrementalScanner(hooks.readers(updateReader))
                    .update(base, changes, test::fixtureOptions(), {}, stopLater.get_token())
                    .isCancelled());

    // The checks that need no listing still win over a cancel.
    ScanResult withoutIndex = base;
    withoutIndex.hardLinks.reset();
    EXPECT_EQ(IncrementalScanner{}
                  .update(withoutIndex, changes, test::fixtureOptions(), {}, stopped.get_token())
                  .rescanReason(),
              FullRescanReason::hardLinkIndexMissing());
}

TEST(IncrementalScanner, AnInterruptedScanIsCompletedByItsUpdate) {
    TempTree tree;
    buildBase(tree);
    std::stop_source stopScan;
    // Stops the scan after the first listing, which leaves a result that knows some folders
    // without their contents.
    const auto hooks = test::ListingHooks::stopOnceListed(1, [&stopScan] { stopScan.request_stop(); });
    const ScanResult partial =
        Scanner(ScanHooks{}, hooks.readers())
            .scan(test::fixtureConfiguration(tree.root().string()), {}, stopScan.get_token());
    // Makes sure that the stop came in time; a completed scan would let the rest pass without
    // testing anything.
    ASSERT_TRUE(partial.isPartial);
    // The change set is empty, so the folders still to be listed have to be found from the partial
    // result itself.
    const auto outcome = IncrementalScanner{}.update(partial, ChangeSet(), test::fixtureOptions());
    ASSERT_TRUE(outcome.isUpdated()) << describe(outcome);
    test::expectSameAsFreshScan(outcome.update()->result);

    std::stop_source stopped;
    stopped.request_stop();
    // The token is stopped before the scan begins, so not even the root is listed. There is
    // nothing to build on, and the update asks for a full scan.
    const ScanResult neverListed =
        Scanner{}.scan(test::fixtureConfiguration(tree.root().string()), {}, stopped.get_token());
    EXPECT_EQ(IncrementalScanner{}.update(neverListed, ChangeSet(), test::fixtureOptions()).rescanReason(),
              FullRescanReason::rootChanged());
}

// A separate home file system below the root, joined to the disk: scanned and updated as a part
// of it through the real reader, while without the join it stays a mount point. The mount lives
// in a private namespace of a child; the child's answer names the first check that failed.
TEST(IncrementalScanner, AJoinedFileSystemIsScannedAndUpdatedAsPartOfTheDisk) {
    TempTree tree;
    tree.file("top", 8000);
    const fs::path homePath = tree.folder("home");
    // Made canonical because the mount point is compared as a string with the path built from this
    // root.
    const std::string root = fs::canonical(tree.root()).string();
    const std::string home = root + "/home";
    // The checks in here report through return codes, 0 for success and 10 to 15 for the failing
    // step, since they run in the child.
    const int status = test::runWithTmpfsAt(homePath, [&] {
        // Written once the mount is in place, so the file lands on the mounted file system and not
        // in the folder beneath it.
        tree.file("home/ann/mail", 9000);
        ScanConfiguration joined = test::fixtureConfiguration(root);
        joined.firmlinks = {home};
        const ScanResult base = Scanner{}.scan(joined);
        const ScanResult apart = Scanner{}.scan(test::fixtureConfiguration(root));
        // Without the join only top is counted, and home is listed as a mount point.
        if (apart.mountPoints != std::vector<std::string>{home} || apart.fileCount != 1)
            return 10;
        // With the join the files are top and mail, and the folders home and ann; the root is not
        // counted among the folders.
        if (!base.mountPoints.empty() || base.fileCount != 2 || base.directoryCount != 2)
            return 11;
        bool sawFirmlink = false;
        for (const NodeID node : base.tree.children(base.tree.root))
            sawFirmlink |=
                base.tree.nameBytes(node) == "home" && base.tree.flags(node).contains(NodeFlags::firmlink);
        if (!sawFirmlink)
            return 12;

        tree.file("home/letter", 7000);
        ChangeSet changes;
        changes.insert(home, SetDepth::shallow);
        const auto outcome = IncrementalScanner{}.update(base, changes, test::fixtureOptions());
        if (!outcome.isUpdated())
            return 13;
        const ScanResult& updated = outcome.update()->result;
        // Confirmed through its parent as the same firmlinked folder, then listed once.
        if (outcome.update()->statistics.foldersListed != 1)
            return 14;
        const ScanResult fresh = Scanner{}.scan(joined);
        // The third file is the new letter, next to top and mail. The fresh scan uses the same
        // joined configuration, or it would stop at home.
        if (test::describeTree(updated.tree) != test::describeTree(fresh.tree) || updated.fileCount != 3 ||
            !updated.mountPoints.empty())
            return 15;
        return 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "no permission to mount a file system in a private namespace";
    EXPECT_EQ(status, 0);
}

// Holds every listing back until the first progress report arrived, so the report is known to
// come from inside a running update.
class ReaderWaitingForProgress final : public DirectoryReading {
public:
    ReaderWaitingForProgress(std::shared_ptr<FakeDirectoryReader> disk, std::shared_future<void> reported)
        : disk_(std::move(disk)), reported_(std::move(reported)) {}
    std::expected<void, DirectoryReadError> read(std::string_view path, const ShouldContinue& shouldContinue,
                                                 const OnEntry& onEntry) override {
        // The limit turns a report that does not come into a failed test instead of a hang. The
        // listing then goes on, so the update can still end.
        if (reported_.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
            ADD_FAILURE() << "no progress was reported while the update ran";
        // Each read works on its own copy, so reads on several threads do not share a reader's
        // state.
        FakeDirectoryReader copy(*disk_);
        return copy.read(path, shouldContinue, onEntry);
    }

private:
    std::shared_ptr<FakeDirectoryReader> disk_;
    // A shared future, because each reader made by the factory waits for the same report.
    std::shared_future<void> reported_;
};

TEST(IncrementalScanner, ReportsProgressEveryTenthOfASecondWhileItRuns) {
    auto disk = std::make_shared<FakeDirectoryReader>();
    DirectoryEntry folder;
    folder.kind = DirectoryEntry::Kind::directory;
    disk->addFolder("/r", {{folder, "a"}});
    disk->addFolder("/r/a", {});
    // The base is scanned with plain fake readers; the waiting ones would hold this scan back for
    // a report that it does not make.
    const ScanResult base =
        Scanner(ScanHooks{}, test::fakeReaders(disk)).scan(test::fixtureConfiguration("/r"));

    std::promise<void> firstReport;
    const std::shared_future<void> reported = firstReport.get_future().share();
    std::mutex lock;
    std::vector<UpdateProgress> reports;
    // Called while the update runs on another thread, so the list is guarded by the mutex here and
    // where the test reads it.
    const auto progress = [&](const UpdateProgress& p) {
        std::lock_guard guard(lock);
        // A promise can be fulfilled once; a second set_value would throw, so only the first
        // report sets it.
        if (reports.empty())
            firstReport.set_value();
        reports.push_back(p);
    };
    ChangeSet changes;
    changes.insert("/r", ChangeSet::Depth::shallow);
    test::ManualClock clock;
    const IncrementalScanner scanner(
        [&] { return std::make_unique<ReaderWaitingForProgress>(disk, reported); }, clock);
    std::optional<ScanUpdateOutcome> outcome;
    // Declared after everything it uses, so if the test leaves early the thread is joined before
    // those objects are destroyed. The outcome is read only after the join.
    std::jthread updating([&] { outcome = scanner.update(base, changes, test::fixtureOptions(), progress); });
    // The reporter waits for its first deadline; nothing is reported until the clock reaches it.
    clock.waitForSleeper();
    {
        std::lock_guard guard(lock);
        EXPECT_TRUE(reports.empty());
    }
    // Reaches the first deadline exactly. The report is sent, the held listing is released, and
    // the update can finish.
    clock.advance(std::chrono::milliseconds(100));
    updating.join();
    ASSERT_TRUE(outcome && outcome->isUpdated()) << (outcome ? describe(*outcome) : "no outcome");
    // The clock moved by this one step alone, so the duration is exact and not merely a lower
    // bound.
    EXPECT_EQ(outcome->update()->statistics.duration, std::chrono::milliseconds(100));

    std::lock_guard guard(lock);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.front().elapsed, std::chrono::milliseconds(100));
    EXPECT_EQ(reports.front().foldersListed, 0); // the first listing was still held back
    EXPECT_EQ(reports.front().nodesAdded, 0);
}

// Iterating the folder opens a descriptor that is counted as well. It appears in both counts that
// the test compares and so cancels out.
std::size_t openDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Repeated updates close every folder they open, and compaction when advised keeps the tree from
// growing with dead nodes.
TEST(IncrementalScanner, RepeatedUpdatesLeakNoDescriptorsAndCompactionBoundsTheTree) {
    TempTree tree;
    buildBase(tree);
    ScanResult result = test::scanFolder(tree.root().string());
    // Taken after the first scan, so what that scan may keep open is not mistaken for a leak by
    // the updates.
    const std::size_t descriptorsBefore = openDescriptors();
    int compactions = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const std::string name = "round" + std::to_string(round);
        tree.file("a/b/" + name, 9000);
        tree.file("keep/deep/" + name, 20);
        // The large file of the previous round goes, so a/b holds one of them at a time, while the
        // small files in keep/deep add up to 12.
        if (round > 0)
            fs::remove(tree.path("a/b/round" + std::to_string(round - 1)));
        // Shallow probes of two siblings' children, and a deep listing spread over threads.
        auto outcome = IncrementalScanner{}.update(result,
                                                   changeSetOf(result, {{"a/b", SetDepth::shallow},
                                                                        {"keep/deep", SetDepth::shallow},
                                                                        {"x", SetDepth::deep}}),
                                                   test::fixtureOptions());
        ASSERT_TRUE(outcome.isUpdated()) << describe(outcome);
        result = std::move(outcome.update()->result);
        // Only the result was moved out of the update, so the advice can still be read here.
        if (outcome.update()->shouldCompact) {
            result = TreeCompactor::compact(result, ScanConfiguration::Priority::utility);
            ++compactions;
        }
        // Checked after any compaction: dead nodes may make up at most two thirds of the tree.
        // With 20 live nodes the tree may hold 60.
        EXPECT_LE(result.tree.nodeCount(), 3 * result.tree.liveNodeCount());
    }
    // Without at least one compaction in the 12 rounds the bound above would say nothing about
    // compacting.
    EXPECT_GT(compactions, 0);
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
    // Compares the outcome of all rounds at once, compactions included, with the disk as it is
    // now.
    test::expectSameAsFreshScan(result);
}

} // namespace
} // namespace kelvarin
