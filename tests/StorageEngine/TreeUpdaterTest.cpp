/*
 * Checks that updating a scanned tree from a set of changed paths ends in the same tree as
 * scanning again. The end-to-end tests share one order: build a disk, scan it as the base, change
 * the disk, update from the stale base, then compare a successful update with a fresh scan. Hard
 * links are tested on a real temporary folder, the merge rules on a scripted disk that the base
 * scan, the update and the fresh scan all read. The remaining tests build tiny trees by hand, so
 * node numbers are known, and drive planning, appending and applying a round through Steps, which
 * shares the updater's own state.
 */
#include "StorageEngine/TreeUpdater.h"

#include "StorageEngine/IncrementalScanner.h"
#include "tests/StorageEngine/UpdateTestSupport.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin {

// The tests' one way into a TreeUpdater: single steps of a run and the state they leave behind.
struct TreeUpdater::Steps {
    // Borrowed, so the updater must outlive this object. As a nested type, Steps may reach the
    // private members that the accessors below hand out.
    TreeUpdater& updater;

    NodeID root() const { return updater.root_; }
    std::int64_t delta() const { return updater.delta_; }
    std::int64_t firstScratch() const { return updater.firstScratch_; }
    std::int64_t deltaStart() const { return updater.deltaStart_; }
    // Returned as a mutable reference so that a test can set the thread limit itself and check
    // threadCount against a known number.
    std::int64_t& workers() { return updater.workers_; }
    const std::vector<TreeFragment>& fragments() const { return updater.fragments_; }
    std::unordered_map<NodeID, ChangeSet::Depth>& pending() { return updater.pending_; }
    std::unordered_map<NodeID, std::vector<NodeID>>& dependents() { return updater.dependents_; }
    std::unordered_set<NodeID>& listed() { return updater.listed_; }
    const std::optional<FullRescanReason>& failure() const { return updater.failure_; }
    const UpdateStatistics& statistics() const { return updater.statistics_; }
    UpdateSignals& signals() { return *updater.signals_; }

    std::string path(NodeID node) const { return updater.path(node); }
    bool isLive(NodeID node) const { return updater.isLive(node); }
    PlannedJob plannedJob(NodeID node, ChangeSet::Depth depth, bool probe) const {
        return updater.plannedJob(node, depth, probe);
    }
    std::vector<UpdateWork> makeWork(const std::vector<PlannedJob>& jobs) const {
        return updater.makeWork(jobs);
    }
    // Not const, unlike the planning calls above: the jobs it holds back are recorded in pending
    // and dependents, and the jobs it returns are the ones that may run now.
    std::vector<PlannedJob> holdBackNested(const std::vector<PlannedJob>& jobs) {
        return updater.holdBackNested(jobs);
    }
    std::int64_t threadCount(const std::vector<PlannedJob>& jobs) const { return updater.threadCount(jobs); }
    // Moves what the round's threads wrote into the updater's own delta fragment. It has to run
    // before applyRound, which takes the renumbered links, directories and reports it returns.
    std::optional<RoundMerge> appendOutputs(std::vector<UpdateOutput>& outputs) {
        return updater.appendOutputs(outputs);
    }
    // Takes the same job list the round ran with, because reports refer to jobs by their position
    // in it. The returned jobs are what the next round has to do.
    std::vector<PlannedJob> applyRound(const std::vector<PlannedJob>& jobs, const RoundMerge& merge) {
        return updater.applyRound(jobs, merge);
    }
};

namespace {

namespace fs = std::filesystem;
using test::TempTree;
using SetDepth = ChangeSet::Depth;

// Walks down from the root one name at a time. An empty path gives the root itself, and a name
// that is not found gives nullopt instead of the deepest folder reached. For "a/h" the first pass
// looks for "a" and leaves "h", the second looks for "h" and leaves nothing.
std::optional<NodeID> nodeAt(const ScanTree& tree, const std::string& relative) {
    NodeID current = tree.root;
    std::string_view rest = relative;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        // The last piece has no slash and needs its own case: npos + 1 wraps to 0, which would
        // leave the rest unchanged and search for the same name again one level further down.
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        std::optional<NodeID> next;
        for (const NodeID child : tree.children(current)) {
            if (tree.nameBytes(child) == piece)
                next = child;
        }
        if (!next)
            return std::nullopt;
        current = *next;
    }
    return current;
}

// Turns paths relative to the base's root into the absolute paths a change set holds. The empty
// path stands for the root and is added without a slash, so that it equals rootPath exactly.
ChangeSet changeSetUnder(const ScanResult& base,
                         const std::vector<std::pair<std::string, SetDepth>>& changes) {
    ChangeSet set;
    for (const auto& [relative, depth] : changes) {
        set.insert(relative.empty() ? base.tree.rootPath : base.tree.rootPath + "/" + relative, depth);
    }
    return set;
}

// Two files with two names each, in folders a and x, make the four links the tests count on. The
// files in solo and y have a single name, so they start outside the hard link index and can be
// used to bring in a link the base did not track.
void buildLinkedBase(TempTree& t) {
    t.file("a/h", 6000);
    t.hardLink("a/h", "x/h2");
    t.file("a/s", 100);
    t.hardLink("a/s", "x/s2");
    t.file("solo/f", 7000);
    t.file("y/other", 8000);
}

struct LinkCase {
    const char* name;
    std::function<void(TempTree&)> change;
    std::vector<std::pair<std::string, SetDepth>> changes;
    // Empty when the update must succeed; otherwise the reason it must give for asking for a full
    // rescan instead.
    std::optional<FullRescanReason> expected;
};

// The outcome depends on whether the links of a file can be found without a full scan. A third
// link to a/h can be, since the base already tracks that file. A second link to solo/f is
// different: the file had one name in the base, so the update succeeds when solo is listed as well
// and has to refuse when only y is.
TEST(TreeUpdaterHardLinks, LinksEnteringAndLeavingKeepEveryFileCountedOnce) {
    const LinkCase cases[] = {
        {"a link is removed from a listed folder",
         [](TempTree& t) { fs::remove(t.path("x/h2")); },
         {{"x", SetDepth::shallow}},
         std::nullopt},
        {"a small link is removed from a listed folder",
         [](TempTree& t) { fs::remove(t.path("x/s2")); },
         {{"x", SetDepth::shallow}},
         std::nullopt},
        {"a link leaves with its folder",
         [](TempTree& t) { fs::remove_all(t.path("x")); },
         {{"", SetDepth::shallow}},
         std::nullopt},
        {"every link of a file is removed",
         [](TempTree& t) {
             // Both names go, so no link is left to take over the bytes and the file has to vanish
             // from the totals.
             fs::remove(t.path("a/h"));
             fs::remove(t.path("x/h2"));
         },
         {{"a", SetDepth::shallow}, {"x", SetDepth::shallow}},
         std::nullopt},
        {"both links' folders are listed again",
         [](TempTree& t) { t.file("a/n", 9000); },
         {{"a", SetDepth::shallow}, {"x", SetDepth::shallow}},
         std::nullopt},
        {"a new link enters, and the file's other folder is listed too",
         [](TempTree& t) { t.hardLink("solo/f", "y/f2"); },
         {{"y", SetDepth::shallow}, {"solo", SetDepth::shallow}},
         std::nullopt},
        {"a new link enters a listed folder from one that is not listed",
         [](TempTree& t) { t.hardLink("solo/f", "y/f2"); },
         {{"y", SetDepth::shallow}},
         FullRescanReason::untrackedHardLink()},
        {"a third link enters a listed folder",
         [](TempTree& t) { t.hardLink("a/h", "y/h3"); },
         {{"y", SetDepth::shallow}},
         std::nullopt},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder per case, since the changes add and remove files and would otherwise carry
        // over into the next case.
        TempTree tree;
        buildLinkedBase(tree);
        const ScanResult base = test::scanFolder(tree.root().string());
        ASSERT_TRUE(base.hardLinks);
        // Two names for a/h and two for a/s. The count also shows that solo/f and y/other are not
        // in the index, which the cases about new links rely on.
        ASSERT_EQ(base.hardLinks->size(), 4u);
        // Has to come after the base scan and before the update, so that the base is out of date
        // in just the way the case describes.
        c.change(tree);
        const auto outcome =
            IncrementalScanner{}.update(base, changeSetUnder(base, c.changes), test::fixtureOptions());
        // A refused update carries no tree, so the case ends here and the comparison below is
        // skipped.
        if (c.expected) {
            EXPECT_EQ(outcome.rescanReason(), c.expected) << describe(outcome);
            continue;
        }
        ASSERT_TRUE(outcome.isUpdated()) << describe(outcome);
        test::expectSameAsFreshScan(outcome.update()->result);
    }
}

// Which link of a file owns its bytes is decided by the scan; the tests find out which one did.
std::pair<std::string, std::string> ownerAndOther(const ScanResult& base) {
    // Looking at a/h is enough, because the file has two names and one of them owns the bytes: if
    // a/h is not marked as the duplicate it is the owner, otherwise x/h2 is.
    const auto inA = nodeAt(base.tree, "a/h");
    const bool aOwns = inA && !base.tree.flags(*inA).contains(NodeFlags::hardLinkDuplicate);
    return aOwns ? std::pair<std::string, std::string>{"a/h", "x/h2"}
                 : std::pair<std::string, std::string>{"x/h2", "a/h"};
}

// The folder that loses the link is the only one reported as changed, yet the surviving name lives
// in the other folder and is still marked as a duplicate there. The update has to find it through
// the index and turn it into the owner, or the file's 6000 bytes would drop out of the tree.
TEST(TreeUpdaterHardLinks, TheOwnersLinkLeavingHandsTheBytesToAnotherLink) {
    TempTree tree;
    buildLinkedBase(tree);
    const ScanResult base = test::scanFolder(tree.root().string());
    const auto [owner, other] = ownerAndOther(base);
    fs::remove(tree.path(owner));
    // The first path piece is the folder: "a/h" gives "a" and "x/h2" gives "x".
    const std::string folder = owner.substr(0, owner.find('/'));
    const auto outcome = IncrementalScanner{}.update(
        base, changeSetUnder(base, {{folder, SetDepth::shallow}}), test::fixtureOptions());
    ASSERT_TRUE(outcome.isUpdated()) << describe(outcome);
    // The other link's folder was listed once more to find the link again.
    EXPECT_EQ(outcome.update()->statistics.foldersListedForHardLinks, 1);
    test::expectSameAsFreshScan(outcome.update()->result);
    const auto left = nodeAt(outcome.update()->result.tree, other);
    ASSERT_TRUE(left);
    // The flag and the size are checked on the node itself, because the root's total alone would
    // not show which link now carries the bytes.
    EXPECT_FALSE(outcome.update()->result.tree.flags(*left).contains(NodeFlags::hardLinkDuplicate));
    EXPECT_EQ(outcome.update()->result.tree.logicalSize(*left), 6000);
}

// The change is seen through the name marked as duplicate, while the size is held by the other
// name in a folder nobody reported. Listing the reported folder alone would leave the file at its
// old 6000 bytes.
TEST(TreeUpdaterHardLinks, AFileGrownThroughALinkThatDoesNotOwnItIsCountedAtItsNewSize) {
    TempTree tree;
    buildLinkedBase(tree);
    const ScanResult base = test::scanFolder(tree.root().string());
    const auto [owner, other] = ownerAndOther(base);
    {
        // O_APPEND matters for the numbers: the 20,000 bytes go after the existing 6000 and give
        // 26,000. Written from the start, they would cover the old content and the file would grow
        // by just 14,000.
        const int fd = ::open(tree.path(other).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const std::string more(20'000, 'g');
        ASSERT_EQ(::write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
        ::close(fd);
    }
    const std::string folder = other.substr(0, other.find('/'));
    const auto outcome = IncrementalScanner{}.update(
        base, changeSetUnder(base, {{folder, SetDepth::shallow}}), test::fixtureOptions());
    ASSERT_TRUE(outcome.isUpdated()) << describe(outcome);
    // The one extra listing is the owner's folder, which was not in the change set.
    EXPECT_EQ(outcome.update()->statistics.foldersListedForHardLinks, 1);
    test::expectSameAsFreshScan(outcome.update()->result);
    const ScanTree& updated = outcome.update()->result.tree;
    // The exact difference catches both mistakes: no growth if the owner keeps its old size, and
    // too much if the bytes are counted under both names.
    EXPECT_EQ(updated.logicalSize(updated.root), base.tree.logicalSize(base.tree.root) + 20'000);
}

// A scripted disk for what Linux cannot show a test as root: unreadable folders, mount points.
FakeDirectoryReader::Entry folderWithID(std::string name, std::uint64_t id, bool mountPoint = false) {
    DirectoryEntry e;
    e.kind = DirectoryEntry::Kind::directory;
    e.fileID = id;
    e.modificationTime = 1'000;
    e.isMountPoint = mountPoint;
    return {e, std::move(name)};
}

// One link, so these files stay out of the hard link handling. The allocated size is rounded up to
// whole 4096-byte blocks: 9000 gives (9000 + 4095) / 4096 = 3 blocks, or 12,288 bytes, and 0 stays
// 0.
FakeDirectoryReader::Entry fileWithID(std::string name, std::int64_t size, std::uint64_t id) {
    DirectoryEntry e;
    e.kind = DirectoryEntry::Kind::file;
    e.fileID = id;
    e.linkCount = 1;
    e.logicalSize = size;
    e.allocatedSize = (size + 4095) / 4096 * 4096;
    e.modificationTime = 2'000;
    return {e, std::move(name)};
}

// The IDs 1 to 8 are taken here, and an entry that is meant to be the same file or folder after a
// change must keep its ID. Files added by the tests use numbers from 9 on. Folder b is listed by
// its parent but fails to open, which gives the base its one inaccessible folder.
void buildFakeBase(FakeDirectoryReader& disk) {
    disk.addFolder("/r", {folderWithID("a", 1), folderWithID("m", 2), fileWithID("f1", 9000, 3)});
    disk.addFolder("/r/a", {folderWithID("b", 4), fileWithID("f2", 7000, 5)});
    disk.addFailure("/r/a/b", DirectoryReadError::permissionDenied());
    disk.addFolder("/r/m", {fileWithID("f3", 8000, 6), folderWithID("deep", 7)});
    disk.addFolder("/r/m/deep", {fileWithID("f4", 6000, 8)});
}

struct FakeCase {
    const char* name;
    std::function<void(FakeDirectoryReader&)> change;
    // Absolute paths on the scripted disk, unlike the relative ones in LinkCase, so they go into
    // the change set as they are.
    std::vector<std::pair<std::string, SetDepth>> changes;
};

// Several cases report a path other than the one that shows the change. A folder's existence and
// its mount point mark are found in its parent's listing, so listing the reported folder alone
// would miss them.
TEST(TreeUpdaterMerge, UnreadableFoldersAndMountPointsFollowTheDisk) {
    const FakeCase cases[] = {
        {"an unreadable folder becomes readable",
         [](FakeDirectoryReader& d) { d.addFolder("/r/a/b", {fileWithID("f5", 6000, 9)}); },
         {{"/r/a", SetDepth::shallow}}},
        {"a readable folder becomes unreadable",
         [](FakeDirectoryReader& d) { d.addFailure("/r/m", DirectoryReadError::permissionDenied()); },
         {{"/r/m", SetDepth::shallow}}},
        {"a folder holding an unreadable one is removed",
         [](FakeDirectoryReader& d) {
             // Leaving a out takes b with it, so the base's inaccessible entry for /r/a/b has to
             // disappear too.
             d.addFolder("/r", {folderWithID("m", 2), fileWithID("f1", 9000, 3)});
         },
         {{"/r", SetDepth::shallow}}},
        {"a folder becomes a mount point",
         [](FakeDirectoryReader& d) {
             d.addFolder("/r", {folderWithID("a", 1), folderWithID("m", 2, true), fileWithID("f1", 9000, 3)});
         },
         {{"/r", SetDepth::shallow}}},
        {"a planned folder becomes a mount point",
         [](FakeDirectoryReader& d) {
             // The reported path is /r/m, but the mount point mark sits on m's entry in /r. The
             // update has to consult the parent before it trusts m's own listing.
             d.addFolder("/r", {folderWithID("a", 1), folderWithID("m", 2, true), fileWithID("f1", 9000, 3)});
         },
         {{"/r/m", SetDepth::shallow}}},
        {"a planned folder is gone from its parent",
         [](FakeDirectoryReader& d) {
             // The scripted listings of /r/m and /r/m/deep still exist and would open without
             // error. Just the missing entry in /r tells that both planned folders are gone.
             d.addFolder("/r", {folderWithID("a", 1), fileWithID("f1", 9000, 3)});
         },
         {{"/r/m", SetDepth::shallow}, {"/r/m/deep", SetDepth::shallow}}},
        {"a planned folder and its waiting subfolder both change",
         [](FakeDirectoryReader& d) {
             // With a folder and its child both planned, the child waits for the parent's listing
             // and must still be listed afterwards, or the file n2 below would be missed.
             d.addFolder("/r/m",
                         {fileWithID("f3", 8000, 6), folderWithID("deep", 7), fileWithID("n", 9000, 10)});
             d.addFolder("/r/m/deep", {fileWithID("f4", 6000, 8), fileWithID("n2", 9000, 11)});
         },
         {{"/r/m", SetDepth::shallow}, {"/r/m/deep", SetDepth::shallow}}},
    };
    for (const FakeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Shared with the readers, so a change made through this pointer is seen by the update and
        // by the fresh scan.
        auto disk = std::make_shared<FakeDirectoryReader>();
        buildFakeBase(*disk);
        const ScanResult base =
            Scanner(ScanHooks{}, test::fakeReaders(disk)).scan(test::fixtureConfiguration("/r"));
        // Makes sure the base really holds the unreadable b; without it the cases about unreadable
        // folders would prove nothing.
        ASSERT_EQ(base.inaccessible.size(), 1u);
        c.change(*disk);
        ChangeSet changes;
        for (const auto& [path, depth] : c.changes)
            changes.insert(path, depth);
        const auto outcome =
            IncrementalScanner(test::fakeReaders(disk)).update(base, changes, test::fixtureOptions());
        ASSERT_TRUE(outcome.isUpdated()) << describe(outcome);
        // The comparison needs a scanner on the same scripted disk, because /r does not stand for
        // a real folder here.
        test::expectSameAsFreshScan(outcome.update()->result, Scanner(ScanHooks{}, test::fakeReaders(disk)));
    }
}

// The base stopped at m and knows nothing of what is below it. Although /r is reported as a
// shallow change, m has no old children to keep and must be scanned with its subfolder.
TEST(TreeUpdaterMerge, AFormerMountPointThatIsNowAFolderIsScannedInDepth) {
    auto disk = std::make_shared<FakeDirectoryReader>();
    buildFakeBase(*disk);
    disk->addFolder("/r", {folderWithID("a", 1), folderWithID("m", 2, true), fileWithID("f1", 9000, 3)});
    const ScanResult base =
        Scanner(ScanHooks{}, test::fakeReaders(disk)).scan(test::fixtureConfiguration("/r"));
    ASSERT_EQ(base.mountPoints, std::vector<std::string>{"/r/m"});
    disk->addFolder("/r", {folderWithID("a", 1), folderWithID("m", 2), fileWithID("f1", 9000, 3)});
    ChangeSet changes;
    changes.insert("/r", SetDepth::shallow);
    const auto outcome =
        IncrementalScanner(test::fakeReaders(disk)).update(base, changes, test::fixtureOptions());
    ASSERT_TRUE(outcome.isUpdated()) << describe(outcome);
    EXPECT_TRUE(outcome.update()->result.mountPoints.empty());
    // /r; a again for its unreadable b, and b itself; m and m/deep in depth.
    EXPECT_EQ(outcome.update()->statistics.foldersListed, 5);
    test::expectSameAsFreshScan(outcome.update()->result, Scanner(ScanHooks{}, test::fakeReaders(disk)));
}

// The separate home joined to the disk: a mount point the scan entered stays entered, whichever
// way an update reaches it.
TEST(TreeUpdaterMerge, AJoinedMountPointStaysAFirmlinkThroughUpdates) {
    struct Case {
        const char* name;
        std::function<void(FakeDirectoryReader&)> change;
        // A single absolute path with its depth, since one change per case is enough to choose the
        // way the update reaches the home.
        std::pair<std::string, SetDepth> changed;
        // Keeps the cases apart: a result equal to a fresh scan could also come from listing far
        // more folders than needed.
        std::int64_t foldersListed;
    };
    const Case cases[] = {
        {.name = "a file added in the home, confirmed through its parent",
         .change =
             [](FakeDirectoryReader& d) {
                 // The parent's listing is consulted to confirm the home but does not count as
                 // listed, so the expected number is 1.
                 d.addFolder("/r/a/home", {fileWithID("mail", 9000, 21), fileWithID("new", 7000, 22)});
             },
         .changed = {"/r/a/home", SetDepth::shallow},
         .foldersListed = 1},
        {.name = "its parent listed again keeps the home",
         .change =
             [](FakeDirectoryReader& d) {
                 // Both mount points are still there and g is the one new entry. The home has to
                 // be kept with its contents instead of being turned into an unentered mount
                 // point.
                 d.addFolder("/r/a", {folderWithID("home", 20, true), folderWithID("media", 30, true),
                                      fileWithID("g", 9500, 12)});
             },
         .changed = {"/r/a", SetDepth::shallow},
         .foldersListed = 1},
        {.name = "its parent scanned again enters the home",
         .change = [](FakeDirectoryReader& d) { d.addFolder("/r/a/home", {fileWithID("other", 8000, 23)}); },
         .changed = {"/r/a", SetDepth::deep},
         .foldersListed = 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto disk = std::make_shared<FakeDirectoryReader>();
        disk->addFolder("/r", {folderWithID("a", 1), fileWithID("f1", 9000, 3)});
        disk->addFolder("/r/a", {folderWithID("home", 20, true), folderWithID("media", 30, true)});
        disk->addFolder("/r/a/home", {fileWithID("mail", 9000, 21)});
        disk->addFolder("/r/a/media", {fileWithID("film", 9000, 31)});
        ScanConfiguration configuration = test::fixtureConfiguration("/r");
        // Home and media look the same on the disk, both marked as mount points. This setting is
        // the sole difference, and it is why the base lists just media among its mount points.
        configuration.firmlinks = {"/r/a/home"};
        const ScanResult base = Scanner(ScanHooks{}, test::fakeReaders(disk)).scan(configuration);
        ASSERT_EQ(base.mountPoints, std::vector<std::string>{"/r/a/media"});
        c.change(*disk);
        ChangeSet changes;
        changes.insert(c.changed.first, c.changed.second);
        const auto outcome =
            IncrementalScanner(test::fakeReaders(disk)).update(base, changes, test::fixtureOptions());
        ASSERT_TRUE(outcome.isUpdated()) << describe(outcome);
        const ScanUpdate& update = *outcome.update();
        EXPECT_EQ(update.statistics.foldersListed, c.foldersListed);
        const auto home = nodeAt(update.result.tree, "a/home");
        ASSERT_TRUE(home);
        // The disk still reports home as a mount point, so the flags show that the update applied
        // the firmlink setting and did not copy the mark from the entry.
        EXPECT_TRUE(update.result.tree.flags(*home).contains(NodeFlags::firmlink));
        EXPECT_FALSE(update.result.tree.flags(*home).contains(NodeFlags::mountPoint));
        EXPECT_EQ(update.result.mountPoints, std::vector<std::string>{"/r/a/media"});
        test::expectSameAsFreshScan(update.result, Scanner(ScanHooks{}, test::fakeReaders(disk)));
    }
}

TEST(TreeUpdaterMerge, AKeptSubfolderIsAdoptedWithoutTouchingItsSubtree) {
    auto disk = std::make_shared<FakeDirectoryReader>();
    buildFakeBase(*disk);
    const ScanResult base =
        Scanner(ScanHooks{}, test::fakeReaders(disk)).scan(test::fixtureConfiguration("/r"));
    disk->addFolder("/r", {folderWithID("a", 1), folderWithID("m", 2), fileWithID("f1", 9000, 3),
                           fileWithID("g", 9500, 12)});
    ChangeSet changes;
    changes.insert("/r", SetDepth::shallow);
    const auto outcome =
        IncrementalScanner(test::fakeReaders(disk)).update(base, changes, test::fixtureOptions());
    ASSERT_TRUE(outcome.isUpdated()) << describe(outcome);
    const ScanUpdate& update = *outcome.update();
    // Only the root was listed; a is re-listed because of its unreadable child, m is kept whole.
    EXPECT_EQ(update.statistics.foldersListed, 3);
    // The three are a, m and f1, the two are b and f2. The nodes below m do not count as dead,
    // since the new m takes them over.
    EXPECT_EQ(update.statistics.nodesDead, 3 + 2); // the root's old children, a's old children
    const auto oldM = nodeAt(base.tree, "m");
    const auto newM = nodeAt(update.result.tree, "m");
    ASSERT_TRUE(oldM && newM);
    // Listing the root writes new nodes for its children, so m gets a new number while its old
    // node dies.
    EXPECT_NE(*oldM, *newM);
    // The same node numbers in both trees show that m's children were taken over in place and not
    // copied.
    EXPECT_EQ(update.result.tree.children(*newM), base.tree.children(*oldM));
    EXPECT_EQ(update.result.tree.allocatedSize(*newM), base.tree.allocatedSize(*oldM));
    EXPECT_FALSE(update.result.tree.isLive(*oldM));
    test::expectSameAsFreshScan(update.result, Scanner(ScanHooks{}, test::fakeReaders(disk)));
}

// Sparse files of several exabytes exist (tmpfs allows them): sums stop at the end of the range
// as a full scan's do, instead of wrapping to a negative total.
TEST(TreeUpdaterMerge, SumsStopAtTheEndOfTheRangeLikeAFullScan) {
    constexpr std::int64_t huge = std::int64_t{1} << 62;
    auto disk = std::make_shared<FakeDirectoryReader>();
    disk->addFolder("/r", {folderWithID("a", 1), folderWithID("b", 2)});
    disk->addFolder("/r/a", {fileWithID("s1", huge, 3)});
    disk->addFolder("/r/b", {fileWithID("s2", huge, 4)});
    const ScanResult base =
        Scanner(ScanHooks{}, test::fakeReaders(disk)).scan(test::fixtureConfiguration("/r"));
    disk->addFolder("/r/a", {fileWithID("s1", huge, 3), fileWithID("s3", huge, 5)});
    ChangeSet changes;
    changes.insert("/r/a", SetDepth::shallow);
    const auto outcome =
        IncrementalScanner(test::fakeReaders(disk)).update(base, changes, test::fixtureOptions());
    ASSERT_TRUE(outcome.isUpdated()) << describe(outcome);
    const ScanTree& updated = outcome.update()->result.tree;
    EXPECT_EQ(updated.logicalSize(updated.root), std::numeric_limits<std::int64_t>::max());
    test::expectSameAsFreshScan(outcome.update()->result, Scanner(ScanHooks{}, test::fakeReaders(disk)));
}

// A scan with concurrency 8 uses fragments 0 to 8, the delta takes 9 and scratch begins at 10. The
// cases fit a limit of 32 fragments: 32 - 10 leaves 22 workers even if 40 are asked for. At 29 the
// scratch begins at 31 and one worker fits; at 30 none does and no updater is made. Asking for 0
// still gives one worker.
TEST(TreeUpdater, MakesRoomForTheDeltaAndScratchFragments) {
    struct Case {
        std::int64_t concurrency;
        std::optional<std::int64_t> asked;
        bool made;
        std::int64_t workers;
    };
    const Case cases[] = {
        {8, std::nullopt, true, 8},   {8, 40, true, 22}, {8, 0, true, 1}, {29, std::nullopt, true, 1},
        {30, std::nullopt, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.concurrency);
        ScanResult base;
        base.configuration.setConcurrency(c.concurrency);
        std::vector<TreeFragment> fragments;
        // Runs up to and including the concurrency, so there is one fragment more than there are
        // workers.
        for (std::int64_t k = 0; k <= c.concurrency; ++k)
            fragments.emplace_back(static_cast<std::int32_t>(k));
        fragments[0].append(NodeID::none(), NodeFlags::ofKind(NodeKind::directory), 0, 0, 0, 0, "/r");
        base.tree = ScanTree("/r", NodeID::make(0, 0), fragments);
        UpdateOptions options = test::fixtureOptions();
        options.concurrency = c.asked;
        auto updater = TreeUpdater::make(base, HardLinkIndex(), options, std::make_shared<UpdateSignals>());
        ASSERT_EQ(updater.has_value(), c.made);
        if (!updater)
            continue;
        TreeUpdater::Steps steps{*updater};
        EXPECT_EQ(steps.delta(), c.concurrency + 1);
        EXPECT_EQ(steps.firstScratch(), c.concurrency + 2);
        EXPECT_EQ(steps.workers(), c.workers);
        // Counts the scan's fragments plus the delta. Scratch fragments are numbered from here on
        // but are not part of the list.
        EXPECT_EQ(steps.fragments().size(), static_cast<std::size_t>(c.concurrency + 2));
    }
}

// Root "/" with folders a and b, a holding c; every node in fragment 1 of a scan with 2 workers.
ScanResult syntheticSlashTree(std::uint32_t deltaNodes = 0) {
    ScanResult base;
    base.configuration.setConcurrency(2);
    std::vector<TreeFragment> fragments;
    for (int k = 0; k <= 2; ++k)
        fragments.emplace_back(k);
    const NodeFlags folder = NodeFlags::ofKind(NodeKind::directory);
    const NodeID root = fragments[0].append(NodeID::none(), folder, 0, 0, 0, 0, "/");
    const NodeID a = fragments[1].append(root, folder, 0, 0, 0, 0, "a");
    fragments[1].append(root, folder, 0, 0, 0, 0, "b");
    const NodeID c = fragments[1].append(a, folder, 0, 0, 0, 0, "c");
    // A link names a folder, its first child and the number of children, so children must lie next
    // to each other. That is why a and b are appended before c. The links are applied while the
    // fragments are still at hand, before they move into the tree.
    const DirectoryLink links[] = {{root, a, 2, {}}, {a, c, 1, {}}};
    ScanTree::applyLinks(links, fragments);
    if (deltaNodes > 0) {
        TreeFragment& delta = fragments.emplace_back(3);
        // Fillers without a parent; they just take up positions, so that new nodes start at a
        // number other than 0.
        for (std::uint32_t k = 0; k < deltaNodes; ++k)
            delta.append(NodeID::none(), NodeFlags(), 0, 0, 0, 0, "");
    }
    base.tree = ScanTree("/", root, std::move(fragments));
    base.hardLinks = HardLinkIndex();
    return base;
}

TEST(TreeUpdater, SpreadsARoundOverThreadsAndGroupsProbesByParent) {
    const ScanResult base = syntheticSlashTree();
    auto updater =
        TreeUpdater::make(base, HardLinkIndex(), test::fixtureOptions(), std::make_shared<UpdateSignals>());
    ASSERT_TRUE(updater);
    TreeUpdater::Steps steps{*updater};
    const NodeID a = NodeID::make(1, 0), b = NodeID::make(1, 1), c = NodeID::make(1, 2);
    // The root's path already ends in a slash, so joining must not add another and give "//a/c".
    EXPECT_EQ(steps.path(c), "/a/c");
    EXPECT_EQ(steps.path(steps.root()), "/");

    const std::vector<PlannedJob> jobs = {steps.plannedJob(a, SetDepth::shallow, true),
                                          steps.plannedJob(b, SetDepth::shallow, true),
                                          steps.plannedJob(steps.root(), SetDepth::shallow, true)};
    // A probe checks a folder through its parent, and the root has no parent in the tree, so the
    // request for a probe is dropped and it is listed directly.
    EXPECT_FALSE(jobs[2].probe);
    const std::vector<UpdateWork> work = steps.makeWork(jobs);
    // Three jobs become two pieces of work. The root's listing comes first although it was planned
    // last, and a and b share one probe because they have the same parent.
    ASSERT_EQ(work.size(), 2u);
    EXPECT_EQ(std::get<ListJob>(work[0].value).node, steps.root());
    const auto& group = std::get<UpdateWork::Probe>(work[1].value);
    EXPECT_EQ(group.parentPath, "/");
    ASSERT_EQ(group.members.size(), 2u);
    // Members keep their position in the job list, here 1 for b, so that a report can be traced
    // back to its job.
    EXPECT_EQ(group.members[1].planned, 1);

    // A job whose parent is in the same round waits for the parent's listing.
    const std::vector<PlannedJob> nested = {steps.plannedJob(a, SetDepth::shallow, true),
                                            steps.plannedJob(c, SetDepth::deep, true)};
    const std::vector<PlannedJob> kept = steps.holdBackNested(nested);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].node, a);
    // The depth is kept with the held job; losing it would turn the deep scan of c into a shallow
    // listing once a is done.
    EXPECT_EQ(steps.pending().at(c), SetDepth::deep);
    EXPECT_EQ(steps.dependents().at(a), std::vector<NodeID>{c});

    const auto shallowJobs = [&](std::size_t count) { return std::vector<PlannedJob>(count, jobs[0]); };
    // Overrides what make chose, so that the table below can show both the growth with the number
    // of jobs and the upper limit.
    steps.workers() = 8;
    // One thread per 32 full shallow jobs, at least one and at most the number of workers: 63 / 32
    // gives 1, 255 / 32 gives 7, and 1000 / 32 would give 31 but stops at 8.
    const std::pair<std::size_t, std::int64_t> shallowRounds[] = {
        {1, 1}, {31, 1}, {32, 1}, {63, 1}, {64, 2}, {100, 3}, {255, 7}, {256, 8}, {1000, 8}};
    for (const auto& [jobCount, threads] : shallowRounds) {
        SCOPED_TRACE(jobCount);
        EXPECT_EQ(steps.threadCount(shallowJobs(jobCount)), threads);
    }
    std::vector<PlannedJob> withDeep = shallowJobs(2);
    withDeep[1].depth = SetDepth::deep;
    // Two jobs would count as one thread if both were shallow. One deep job among them is enough
    // to use the full number of workers.
    EXPECT_EQ(steps.threadCount(withDeep), 8);
}

// Threads write to scratch fragments of their own, so node numbers and directory positions are
// local to an output and must be shifted when the outputs are joined. The delta already holds 100
// nodes: the first output's 10 land at 100 to 109, the second's 5 at 110 to 114.
TEST(TreeUpdater, AppendsRoundOutputsToTheDeltaFragmentInOrder) {
    const ScanResult base = syntheticSlashTree(100);
    auto updater =
        TreeUpdater::make(base, HardLinkIndex(), test::fixtureOptions(), std::make_shared<UpdateSignals>());
    ASSERT_TRUE(updater);
    TreeUpdater::Steps steps{*updater};
    ASSERT_EQ(steps.deltaStart(), 100);
    std::vector<UpdateOutput> outputs(2);
    const std::uint32_t counts[] = {10, 5};
    for (std::size_t k = 0; k < 2; ++k) {
        outputs[k].fragment = TreeFragment(static_cast<std::int32_t>(steps.firstScratch() + k));
        const NodeID folder = NodeID::make(1, 1);
        for (std::uint32_t n = 0; n < counts[k]; ++n) {
            outputs[k].fragment.append(folder, NodeFlags::ofKind(NodeKind::directory), 0, 0, 0, 0, "n");
        }
        outputs[k].links.push_back(
            DirectoryLink{folder, NodeID::make(outputs[k].fragment.id, 0), counts[k], {}});
        // Position 3 instead of 0, so that the check on the merged directory sees both the start
        // of the output and the offset within it.
        outputs[k].directories.push_back(ChildDirectory{NodeID::make(outputs[k].fragment.id, 3), true});
        outputs[k].reports.push_back(
            ListingReport{static_cast<std::int32_t>(k), ListingReport::Outcome::listed, std::nullopt, 0, 1});
    }
    const auto merge = steps.appendOutputs(outputs);
    ASSERT_TRUE(merge);
    EXPECT_EQ(steps.statistics().nodesAdded, 15);
    EXPECT_EQ(steps.fragments()[3].nodeCount(), 115u);
    EXPECT_EQ(merge->links[0].childStart, NodeID::make(3, 100));
    EXPECT_EQ(merge->links[1].childStart, NodeID::make(3, 110));
    // The second output starts at 110 and the directory was its node 3, which gives 113.
    EXPECT_EQ(merge->directories[1].node, NodeID::make(3, 113));
    // The report said 0 within its own output. The first output's single directory comes before it
    // in the merged list, so it becomes 1.
    EXPECT_EQ(merge->reports[1].firstDirectory, 1);
}

TEST(TreeUpdater, AParentChangedReportForAnAlreadyListedParentMeansTheDiskMoved) {
    const ScanResult base = syntheticSlashTree();
    auto updater =
        TreeUpdater::make(base, HardLinkIndex(), test::fixtureOptions(), std::make_shared<UpdateSignals>());
    ASSERT_TRUE(updater);
    TreeUpdater::Steps steps{*updater};
    const NodeID a = NodeID::make(1, 0);
    // Pretends the root was listed earlier in this update. A report that it changed since then
    // cannot be settled by listing it again, so the update has to give up.
    steps.listed().insert(steps.root());
    // Written by hand instead of coming from appendOutputs, since a report without nodes or links
    // is enough for this check.
    TreeUpdater::RoundMerge merge;
    merge.reports.push_back(ListingReport{0, ListingReport::Outcome::parentChanged, std::nullopt, 0, 0});
    const auto next = steps.applyRound({steps.plannedJob(a, SetDepth::shallow, true)}, merge);
    EXPECT_TRUE(next.empty());
    EXPECT_EQ(steps.failure(), FullRescanReason::changedWhileUpdating());

    // A failure recorded while the caller cancels is reported as cancelled.
    steps.signals().cancel();
    // The failure from above is still recorded, so this shows that the cancel request wins over
    // it.
    EXPECT_TRUE(updater->run({}, {}).isCancelled());
}

// Root "/" is listed and no longer has a, so a's subtree dies; c, a's child, was listed in this
// update: before the root in the same round, after it, or in an earlier round. Only a parent holds
// a job back, so the root and its grandchild can share a round.
TEST(TreeUpdater, AFolderListedIntoASubtreeThatDiedMeansTheDiskMoved) {
    const NodeID c = NodeID::make(1, 2);
    enum class When { rootFirst, rootLast, earlierRound };
    for (const When when : {When::rootFirst, When::rootLast, When::earlierRound}) {
        SCOPED_TRACE(static_cast<int>(when));
        const ScanResult base = syntheticSlashTree();
        auto updater = TreeUpdater::make(base, HardLinkIndex(), test::fixtureOptions(),
                                         std::make_shared<UpdateSignals>());
        ASSERT_TRUE(updater);
        TreeUpdater::Steps steps{*updater};
        const PlannedJob rootJob = steps.plannedJob(steps.root(), SetDepth::shallow, false);
        const PlannedJob cJob = steps.plannedJob(c, SetDepth::shallow, false);

        // One output per round; `jobs` decides the planned numbers of its reports.
        const auto runRound = [&](const std::vector<PlannedJob>& jobs) {
            std::vector<UpdateOutput> outputs(1);
            UpdateOutput& output = outputs[0];
            output.fragment = TreeFragment(static_cast<std::int32_t>(steps.firstScratch()));
            for (std::size_t k = 0; k < jobs.size(); ++k) {
                const auto planned = static_cast<std::int32_t>(k);
                if (jobs[k].node == c) {
                    // An empty listing is still a link: no first child and a count of 0. It says
                    // that c was listed and holds nothing.
                    output.links.push_back(DirectoryLink{c, NodeID::none(), 0, {}});
                    output.reports.push_back(
                        ListingReport{planned, ListingReport::Outcome::listed, std::nullopt,
                                      static_cast<std::int64_t>(output.directories.size()), 0});
                    continue;
                }
                // The root's new listing has b alone, so a is gone and c goes with it.
                const NodeID b = output.fragment.append(steps.root(), NodeFlags::ofKind(NodeKind::directory),
                                                        0, 0, 0, 0, "b");
                output.links.push_back(DirectoryLink{steps.root(), b, 1, {}});
                output.reports.push_back(ListingReport{planned, ListingReport::Outcome::listed, std::nullopt,
                                                       static_cast<std::int64_t>(output.directories.size()),
                                                       1});
                // Added after the report, which uses the list's size before this line as the
                // position of its first directory.
                output.directories.push_back(ChildDirectory{b, true});
            }
            const auto merge = steps.appendOutputs(outputs);
            ASSERT_TRUE(merge);
            steps.applyRound(jobs, *merge);
        };
        switch (when) {
        case When::rootFirst:
            // Both jobs stay in the round, because c's parent is a and a is not planned. This is
            // what makes the mixed orders below possible.
            ASSERT_EQ(steps.holdBackNested({rootJob, cJob}).size(), 2u);
            runRound({rootJob, cJob});
            break;
        case When::rootLast:
            runRound({cJob, rootJob});
            break;
        case When::earlierRound:
            runRound({cJob});
            // Listing c alone is fine while a is still alive. The conflict appears when the root's
            // later listing drops a, so the update has to remember which folders it listed in
            // earlier rounds.
            ASSERT_FALSE(steps.failure());
            runRound({rootJob});
            break;
        }
        // Nothing marked c itself as gone; it is dead because its parent a is no longer reachable
        // from the root.
        EXPECT_FALSE(steps.isLive(c));
        EXPECT_EQ(steps.failure(), FullRescanReason::changedWhileUpdating());
    }
}

} // namespace
} // namespace kelvarin
