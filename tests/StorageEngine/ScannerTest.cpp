/*
 * Runs whole scans and checks the tree, counts, flags and progress they yield. TempTree supplies
 * real files, judged against lstat, while FakeDirectoryReader scripts what a disk cannot readily
 * offer, such as mount points, failures midway or reused inodes. The scanner obtains its readers
 * from a factory called on its worker threads, so a test that must act at a set moment wraps a
 * reader and shares state with it by reference. That state has to outlive the scan and, where
 * several threads touch it, be atomic or locked.
 */
#include "StorageEngine/Scanner.h"

#include "FileSystemPrimitives/BulkDirectoryReader.h"
#include "StorageEngine/ScanWorker.h"
#include "tests/StorageEngine/NodeFlagsPrinter.h"
#include "tests/Support/FakeDirectoryReader.h"
#include "tests/Support/ListingHooks.h"
#include "tests/Support/ManualClock.h"
#include "tests/Support/TempTree.h"
#include "tests/Support/Watchdog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <limits>
#include <mutex>
#include <set>
#include <stop_token>
#include <thread>
#include <utility>

namespace kelvarin {
namespace {

// Returns default hooks with one change made, so they can be written inside a Scanner's argument
// list.
template <typename Change> ScanHooks hooksWith(Change change) {
    ScanHooks hooks;
    change(hooks);
    return hooks;
}

namespace fs = std::filesystem;
using test::TempTree;
using ::testing::ElementsAre;

// Size in bytes that parts files with a node of their own from those folded into their folder's
// aggregate: here 2,000,000 gets a node and 10 does not.
constexpr std::int64_t threshold = 1'000'000;

ScanConfiguration configurationFor(const fs::path& root, std::int64_t concurrency = 4) {
    return ScanConfiguration(root.string(), threshold, concurrency);
}

// Sum of st_blocks * 512 over every non-folder below root on root's file system, each
// (device, inode) once: what `find -xdev ! -type d -printf '%D %i %b\n'` adds up.
std::int64_t allocatedAsFindCountsIt(const fs::path& root, std::int64_t* entries = nullptr) {
    struct stat rootFacts {};
    ::lstat(root.c_str(), &rootFacts);
    // Holds the pair, as an inode number is unique only within its device.
    std::set<std::pair<dev_t, ino_t>> seen;
    std::int64_t total = 0;
    std::int64_t count = 0;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        struct stat facts {};
        if (::lstat(it->path().c_str(), &facts) != 0)
            continue;
        // Counts folders and each name of a linked file, to match the scan's fileCount plus
        // directoryCount.
        ++count;
        if (S_ISDIR(facts.st_mode)) {
            // A folder on another file system is itself counted but not entered, like -xdev.
            if (facts.st_dev != rootFacts.st_dev)
                it.disable_recursion_pending();
            continue;
        }
        // insert() reports false for a pair seen before, so a second name of the same file adds no
        // bytes.
        if (seen.insert({facts.st_dev, facts.st_ino}).second)
            total += facts.st_blocks * 512;
    }
    if (entries != nullptr)
        *entries = count;
    return total;
}

// Gives the space one file takes on disk. Expected sizes come from here because they depend on the
// file system, so a 10-byte file has no fixed value.
std::int64_t blocksOf(const fs::path& path) {
    struct stat facts {};
    ::lstat(path.c_str(), &facts);
    return facts.st_blocks * 512;
}

// The child of `folder` whose stored name is `name`.
std::optional<NodeID> child(const ScanTree& tree, NodeID folder, std::string_view name) {
    for (NodeID node : tree.children(folder)) {
        // Compares stored bytes rather than repaired text, so names that are not UTF-8 can be
        // looked up. Aggregates are passed over because they stand for many files.
        if (tree.nameBytes(node) == name && !tree.flags(node).contains(NodeFlags::aggregate))
            return node;
    }
    return std::nullopt;
}

// Walks from the root one name at a time. A missing name records a failure without ending the
// test, since an ASSERT cannot be used in a function that returns a value; the root is returned so
// that the caller still holds a valid ID.
NodeID at(const ScanTree& tree, std::initializer_list<std::string_view> names) {
    NodeID node = tree.root;
    for (std::string_view name : names) {
        const auto found = child(tree, node, name);
        if (!found) {
            ADD_FAILURE() << "no node " << name;
            return tree.root;
        }
        node = *found;
    }
    return node;
}

// Hands every worker the same scripted listing.
class SharedFakeReader final : public DirectoryReading {
public:
    // Keeps only a reference, so the workers' readers all lead to the one fake, whose readPaths()
    // then covers the whole scan.
    explicit SharedFakeReader(FakeDirectoryReader& fake) : fake_(fake) {}
    std::expected<void, DirectoryReadError> read(std::string_view path, const ShouldContinue& shouldContinue,
                                                 const OnEntry& onEntry) override {
        return fake_.read(path, shouldContinue, onEntry);
    }

private:
    FakeDirectoryReader& fake_;
};

Scanner fakeScanner(FakeDirectoryReader& fake, ScanHooks hooks = {}) {
    // The factory captures fake by reference, so the fake must outlive the returned Scanner.
    return Scanner(hooks, [&fake] { return std::make_unique<SharedFakeReader>(fake); });
}

FakeDirectoryReader::Entry folderEntry(std::string name, std::uint32_t flags = 0, bool mountPoint = false) {
    DirectoryEntry entry;
    entry.kind = DirectoryEntry::Kind::directory;
    entry.flags = flags;
    entry.isMountPoint = mountPoint;
    entry.modificationTime = 1'700'000'000;
    return {entry, std::move(name)};
}

// Allocated and logical size are the same here, so totals can be checked exactly. Links above 1
// together with an inode and a device make the file a hard link candidate.
FakeDirectoryReader::Entry fileEntry(std::string name, std::int64_t size, std::uint64_t inode = 0,
                                     std::uint64_t device = 1, std::uint32_t links = 1) {
    DirectoryEntry entry;
    entry.kind = DirectoryEntry::Kind::file;
    entry.logicalSize = size;
    entry.allocatedSize = size;
    entry.fileID = inode;
    entry.device = device;
    entry.linkCount = links;
    entry.modificationTime = 1'600'000'000;
    return {entry, std::move(name)};
}

// An entry that was found but whose facts could not be read; error is the errno value that comes
// with it.
FakeDirectoryReader::Entry brokenEntry(std::string name, DirectoryEntry::Kind kind, int error) {
    DirectoryEntry entry;
    entry.kind = kind;
    entry.errorCode = error;
    return {entry, std::move(name)};
}

// Mixes the cases that make totals drift apart: sparse files, hard links within and across
// folders, symbolic links, a pipe, an empty folder and a name that is not UTF-8.
TEST(Scanner, RootAllocatedMatchesFindOnAFixtureTree) {
    TempTree tree;
    tree.file("a/small1", 10);
    tree.file("a/small2", 5000);
    tree.file("a/b/large", 1'500'000);
    tree.sparseFile("a/b/sparse", 300'000'000);
    tree.file("c/linked", 2'000'000);
    tree.hardLink("c/linked", "a/linked-again");
    tree.hardLink("c/linked", "c/linked-twice");
    tree.file("c/small-linked", 100);
    tree.hardLink("c/small-linked", "a/b/small-linked");
    tree.symlink("../a", "c/to-a");
    tree.symlink("missing", "c/dangling");
    tree.fifo("c/pipe");
    tree.folder("empty");
    tree.file("d/1/2/3/4/5/6/7/8/deep", 7000);
    tree.file(std::string("odd-\xFF-name/inside"), 20);

    std::int64_t entries = 0;
    // Measured on the finished tree before the scan, so both look at the same files.
    const std::int64_t expected = allocatedAsFindCountsIt(tree.root(), &entries);
    const ScanResult result = Scanner().scan(configurationFor(tree.root()));

    EXPECT_EQ(result.tree.allocatedSize(result.tree.root), expected);
    EXPECT_EQ(result.fileCount + result.directoryCount, entries);
    // a, a/b, c, empty, d, the eight folders 1 to 8 and the oddly named one make 14; the root is
    // not counted.
    EXPECT_EQ(result.directoryCount, 14);
    EXPECT_EQ(result.tree.itemCount(result.tree.root), result.fileCount);
    EXPECT_FALSE(result.isPartial);
    EXPECT_TRUE(result.inaccessible.empty());
    EXPECT_EQ(result.tree.rootPath, fs::canonical(tree.root()).string());
    ASSERT_TRUE(result.hardLinks);
    // Names are recorded, not files: three for c/linked and two for c/small-linked, including the
    // small ones that have no node.
    EXPECT_EQ(result.hardLinks->size(), 5u);
    // One fragment more than the concurrency of 4 that configurationFor sets.
    EXPECT_EQ(result.tree.fragments().size(), 5u);
    EXPECT_EQ(result.tree.deadNodeCount, 0);
}

TEST(Scanner, SmallFilesFoldIntoOneAggregateAfterTheLargeFiles) {
    TempTree tree;
    tree.file("f/a", 10);
    tree.file("f/b", 20);
    tree.file("f/c", 30);
    tree.file("f/large", 2'000'000);
    // The newest time belongs to the second file, so taking the first or the last one's time would
    // fail.
    tree.setModificationTime("f/a", 1'000);
    tree.setModificationTime("f/b", 3'000);
    tree.setModificationTime("f/c", 2'000);
    const ScanResult result = Scanner().scan(configurationFor(tree.root(), 2));
    const ScanTree& scanned = result.tree;
    const NodeID folder = at(scanned, {"f"});
    const NodeChildren children = scanned.children(folder);
    ASSERT_EQ(children.size(), 2);
    // Large files come first and the aggregate last among a folder's files.
    EXPECT_EQ(scanned.nameBytes(children[0]), "large");
    const NodeID aggregate = children[1];
    EXPECT_EQ(scanned.flags(aggregate), NodeFlags::ofKind(NodeKind::file) | NodeFlags::aggregate);
    EXPECT_EQ(scanned.itemCount(aggregate), 3);
    // Summed file by file, since each small file is rounded up to blocks on its own.
    EXPECT_EQ(scanned.allocatedSize(aggregate),
              blocksOf(tree.path("f/a")) + blocksOf(tree.path("f/b")) + blocksOf(tree.path("f/c")));
    EXPECT_EQ(scanned.logicalSize(aggregate), 60);
    // An aggregate takes the newest time of its files, 3,000 out of 1,000, 3,000 and 2,000.
    EXPECT_EQ(scanned.modificationSeconds(aggregate), 3'000u);
    EXPECT_EQ(scanned.path(aggregate), scanned.path(folder));
    EXPECT_EQ(result.fileCount, 4);
    EXPECT_EQ(scanned.itemCount(folder), 4);
}

TEST(Scanner, CountsAHardLinkedFileOnce) {
    TempTree tree;
    tree.file("one/big", 4'000'000);
    tree.hardLink("one/big", "one/big-again");
    tree.hardLink("one/big", "two/big-elsewhere");
    const ScanResult result = Scanner().scan(configurationFor(tree.root()));
    const ScanTree& scanned = result.tree;
    const NodeID nodes[] = {at(scanned, {"one", "big"}), at(scanned, {"one", "big-again"}),
                            at(scanned, {"two", "big-elsewhere"})};
    // Which name gets the bytes depends on which worker meets it first, so the test counts owners
    // instead of naming one.
    int owners = 0;
    for (NodeID node : nodes) {
        if (scanned.flags(node).contains(NodeFlags::hardLinkDuplicate)) {
            EXPECT_EQ(scanned.allocatedSize(node), 0);
            EXPECT_EQ(scanned.logicalSize(node), 0);
        } else {
            ++owners;
            EXPECT_EQ(scanned.logicalSize(node), 4'000'000);
        }
    }
    EXPECT_EQ(owners, 1);
    EXPECT_EQ(scanned.allocatedSize(scanned.root), blocksOf(tree.path("one/big")));
    // All three names remain items, though only one carries bytes.
    EXPECT_EQ(scanned.itemCount(scanned.root), 3);
    ASSERT_TRUE(result.hardLinks);
    EXPECT_EQ(result.hardLinks->size(), 3u);
    EXPECT_EQ(result.hardLinks->linkSites.size(), 2u);
}

TEST(Scanner, KeysHardLinksByDeviceAndInode) {
    // Two file systems reuse inode 42; each file is counted, while a repeat on one device is not.
    FakeDirectoryReader fake;
    fake.addFolder("/fake", {folderEntry("disk1"), folderEntry("disk2")});
    fake.addFolder("/fake/disk1",
                   {fileEntry("x", 3'000'000, 42, 1, 2), fileEntry("x-again", 3'000'000, 42, 1, 2)});
    fake.addFolder("/fake/disk2", {fileEntry("y", 5'000'000, 42, 2, 2)});
    const ScanResult result = fakeScanner(fake).scan(ScanConfiguration("/fake", threshold, 3));
    // 3,000,000 for the file on device 1, counted once, plus 5,000,000 on device 2. Keyed by inode
    // alone, one of the two files would be lost.
    EXPECT_EQ(result.tree.allocatedSize(result.tree.root), 8'000'000);
    EXPECT_EQ(result.tree.allocatedSize(at(result.tree, {"disk2"})), 5'000'000);
    ASSERT_TRUE(result.hardLinks);
    // One device per recorded name, in ascending order, whichever folder was listed first.
    EXPECT_EQ(result.hardLinks->devices, (std::vector<std::uint64_t>{1, 1, 2}));
}

TEST(Scanner, ExabyteSparseFilesSaturateTheTotalsInsteadOfWrapping) {
    // tmpfs, xfs and btrfs take sparse files of up to 8 EiB; two of them leave the 64-bit range.
    constexpr std::int64_t fiveExbibytes = std::int64_t{5} << 60;
    auto sparse = [](std::string name) {
        auto made = fileEntry(std::move(name), 4096);
        // Only the logical size grows; the allocated size stays 4096, so the two totals can be
        // told apart.
        made.entry.logicalSize = fiveExbibytes;
        made.entry.extendedFlags = DirectoryEntry::sparseFlag;
        return made;
    };
    FakeDirectoryReader fake;
    fake.addFolder("/fake", {folderEntry("a"), folderEntry("b")});
    fake.addFolder("/fake/a", {sparse("one"), sparse("two")});
    fake.addFolder("/fake/b", {sparse("three")});
    const ScanResult result = fakeScanner(fake).scan(ScanConfiguration("/fake", threshold, 2));
    const ScanTree& tree = result.tree;
    EXPECT_EQ(tree.logicalSize(at(tree, {"a"})), std::numeric_limits<std::int64_t>::max());
    // Folder b holds a single file and stays exact, which shows that saturation starts only when a
    // sum leaves the range.
    EXPECT_EQ(tree.logicalSize(at(tree, {"b"})), fiveExbibytes);
    EXPECT_EQ(tree.logicalSize(tree.root), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(tree.allocatedSize(tree.root), 3 * 4096);
    // The file has its own node although its 4096 allocated bytes are below the threshold.
    EXPECT_EQ(tree.flags(at(tree, {"a", "one"})), NodeFlags::ofKind(NodeKind::file) | NodeFlags::sparse);
}

// Three ways a listed folder can fail when its turn comes, next to one that works. The failures
// must stay with their folders and not end the scan.
TEST(Scanner, FoldersThatVanishOrAreReplacedMidScanAreRecordedAndSkipped) {
    FakeDirectoryReader fake;
    fake.addFolder("/fake",
                   {folderEntry("gone"), folderEntry("now-a-file"), folderEntry("cut"), folderEntry("ok")});
    // "gone" is not scripted: listing it finds nothing there.
    fake.addFailure("/fake/now-a-file", DirectoryReadError::notADirectory());
    fake.addFolder("/fake/cut", {fileEntry("kept", 2'000'000), fileEntry("lost", 2'000'000)});
    // The listing breaks off after one entry, so "kept" has been delivered and "lost" has not.
    fake.failAfter("/fake/cut", 1, DirectoryReadError::system(EIO));
    fake.addFolder("/fake/ok", {fileEntry("f", 10)});
    const ScanResult result = fakeScanner(fake).scan(ScanConfiguration("/fake", threshold, 2));
    const ScanTree& tree = result.tree;

    // The list is ordered by path, not by the order of the listing or of the failures, so it does
    // not depend on which worker was quicker.
    EXPECT_THAT(result.inaccessible,
                ElementsAre(InaccessibleItem{"/fake/cut", InaccessibleItem::Reason::system(EIO)},
                            InaccessibleItem{"/fake/gone", InaccessibleItem::Reason::notFound()},
                            InaccessibleItem{"/fake/now-a-file", InaccessibleItem::Reason::notAFolder()}));
    const NodeFlags failed =
        NodeFlags::ofKind(NodeKind::directory) | NodeFlags::unreadable | NodeFlags::subtreeIncomplete;
    EXPECT_EQ(tree.flags(at(tree, {"gone"})), failed);
    EXPECT_EQ(tree.flags(at(tree, {"now-a-file"})), failed);
    EXPECT_EQ(tree.flags(at(tree, {"cut"})), failed);
    EXPECT_EQ(tree.children(at(tree, {"gone"})).size(), 0);
    // What arrived before the failure stays in the tree, though the folder is marked unreadable.
    EXPECT_EQ(tree.children(at(tree, {"cut"})).size(), 1);
    EXPECT_EQ(tree.flags(at(tree, {"ok"})), NodeFlags::ofKind(NodeKind::directory));
    EXPECT_TRUE(tree.flags(tree.root).contains(NodeFlags::subtreeIncomplete));
    // 2,000,000 from the interrupted listing plus 10 from "ok".
    EXPECT_EQ(tree.allocatedSize(tree.root), 2'000'010);
    // Read errors do not make a result partial; the flags and the inaccessible list report them.
    EXPECT_FALSE(result.isPartial);
}

TEST(Scanner, RealFoldersChangedAfterTheirParentWasListedAreRecordedAndSkipped) {
    // One worker lists the root completely before any subfolder, so the tree can change between.
    TempTree tree;
    tree.file("gone/x", 10);
    tree.file("to-link/y", 10);
    tree.file("to-file/z", 10);
    tree.file("ok/w", 2'000'000);
    const std::string root = fs::canonical(tree.root()).string();
    // Lists the real root and then changes the disk before returning, so the scan already holds
    // entries for folders that are gone or replaced.
    class ChangingReader final : public DirectoryReading {
    public:
        ChangingReader(std::string root, TempTree& tree) : root_(std::move(root)), tree_(tree) {}
        std::expected<void, DirectoryReadError>
        read(std::string_view path, const ShouldContinue& shouldContinue, const OnEntry& onEntry) override {
            // The listing has to finish first; changing the tree earlier could leave the three
            // folders out of it.
            auto listed = real_.read(path, shouldContinue, onEntry);
            if (path == root_) {
                fs::remove_all(tree_.path("gone"));
                fs::remove_all(tree_.path("to-link"));
                // The link leads to a real folder, so following it would count ok/w a second time.
                // The scan must refuse it as not a folder.
                tree_.symlink("ok", "to-link");
                fs::remove_all(tree_.path("to-file"));
                tree_.file("to-file", 10);
            }
            return listed;
        }

    private:
        std::string root_;
        TempTree& tree_;
        BulkDirectoryReader real_;
    };
    const Scanner scanner(ScanHooks{}, [&] { return std::make_unique<ChangingReader>(root, tree); });
    // Concurrency 1 is needed here: a second worker could enter a subfolder before the changes are
    // made.
    const ScanResult result = scanner.scan(ScanConfiguration(root, threshold, 1));
    const ScanTree& scanned = result.tree;

    EXPECT_THAT(result.inaccessible,
                ElementsAre(InaccessibleItem{root + "/gone", InaccessibleItem::Reason::notFound()},
                            InaccessibleItem{root + "/to-file", InaccessibleItem::Reason::notAFolder()},
                            InaccessibleItem{root + "/to-link", InaccessibleItem::Reason::notAFolder()}));
    for (std::string_view name : {"gone", "to-file", "to-link"}) {
        SCOPED_TRACE(name);
        const NodeID folder = at(scanned, {name});
        EXPECT_EQ(scanned.flags(folder), NodeFlags::ofKind(NodeKind::directory) | NodeFlags::unreadable |
                                             NodeFlags::subtreeIncomplete);
        EXPECT_TRUE(scanned.children(folder).empty());
    }
    EXPECT_EQ(scanned.allocatedSize(scanned.root), blocksOf(tree.path("ok/w")));
    // Folders are counted as the root's listing saw them: gone, to-link, to-file and ok.
    EXPECT_EQ(result.directoryCount, 4);
    EXPECT_FALSE(result.isPartial);
}

// One folder holding each kind of special entry, to check which flags it gets, whether it is
// entered and whether it counts as an error.
TEST(Scanner, EntryErrorsMountPointsAndCloudFoldersGetTheirFlags) {
    FakeDirectoryReader fake;
    fake.addFolder("/fake",
                   {brokenEntry("bad-folder", DirectoryEntry::Kind::directory, EACCES),
                    brokenEntry("bad-file", DirectoryEntry::Kind::file, EIO), folderEntry("volume", 0, true),
                    folderEntry("cloud", DirectoryEntry::datalessFlag),
                    folderEntry("linked", DirectoryEntry::firmlinkFlag)});
    fake.addFolder("/fake/linked", {fileEntry("inside", 5'000'000)});
    const ScanResult result = fakeScanner(fake).scan(ScanConfiguration("/fake", threshold, 2));
    const ScanTree& tree = result.tree;

    EXPECT_EQ(tree.flags(at(tree, {"bad-folder"})),
              NodeFlags::ofKind(NodeKind::directory) | NodeFlags::unreadable | NodeFlags::subtreeIncomplete);
    // Given as a file, but its facts could not be read, so its kind becomes other. The folder
    // above keeps its kind.
    EXPECT_EQ(tree.flags(at(tree, {"bad-file"})),
              NodeFlags::ofKind(NodeKind::other) | NodeFlags::unreadable | NodeFlags::subtreeIncomplete);
    EXPECT_EQ(tree.itemCount(at(tree, {"bad-file"})), 1);
    // Left out by design rather than by failure, so there is no incomplete flag; the path goes to
    // mountPoints instead.
    EXPECT_EQ(tree.flags(at(tree, {"volume"})),
              NodeFlags::ofKind(NodeKind::directory) | NodeFlags::mountPoint);
    EXPECT_EQ(tree.flags(at(tree, {"cloud"})), NodeFlags::ofKind(NodeKind::directory) | NodeFlags::dataless);
    EXPECT_EQ(tree.flags(at(tree, {"linked"})), NodeFlags::ofKind(NodeKind::directory) | NodeFlags::firmlink);
    EXPECT_EQ(tree.allocatedSize(at(tree, {"linked"})), 5'000'000);
    EXPECT_THAT(result.mountPoints, ElementsAre("/fake/volume"));
    EXPECT_THAT(
        result.inaccessible,
        ElementsAre(InaccessibleItem{"/fake/bad-file", InaccessibleItem::Reason::system(EIO)},
                    InaccessibleItem{"/fake/bad-folder", InaccessibleItem::Reason::permissionDenied()}));
    // bad-folder, volume, cloud and linked count as folders even when they are not entered.
    EXPECT_EQ(result.directoryCount, 4);
    // The entry that could not be read counts as a file, along with linked/inside.
    EXPECT_EQ(result.fileCount, 2);
    const auto paths = fake.readPaths();
    // The flags alone would not show that the folders were left closed; the paths the reader was
    // asked for do.
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/fake/cloud"), 0);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/fake/volume"), 0);
}

TEST(Scanner, EntersOnlyTheMountPointsItsConfigurationJoins) {
    FakeDirectoryReader fake;
    fake.addFolder("/fake",
                   {folderEntry("home", 0, true), folderEntry("media", 0, true), folderEntry("plain")});
    fake.addFolder("/fake/home", {fileEntry("mail", 5'000'000)});
    fake.addFolder("/fake/media", {fileEntry("film", 3'000'000)});
    // Scripted as an empty folder, because listing an unscripted path fails as not found.
    fake.addFolder("/fake/plain", {});
    struct Case {
        const char* name;
        std::vector<std::string> firmlinks;
        bool entersHome;
    };
    // Joining needs both a mount point and an exact match of the whole path, so "/fake/hom" does
    // not open "/fake/home", and listing a plain folder gives it no flag.
    const Case cases[] = {
        {.name = "no firmlinks", .firmlinks = {}, .entersHome = false},
        {.name = "the home joined", .firmlinks = {"/fake/home"}, .entersHome = true},
        {.name = "a prefix of the path is no match", .firmlinks = {"/fake/hom"}, .entersHome = false},
        {.name = "a plain folder in the list changes nothing",
         .firmlinks = {"/fake/plain"},
         .entersHome = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScanConfiguration configuration("/fake", threshold, 2);
        configuration.firmlinks = c.firmlinks;
        const ScanResult result = fakeScanner(fake).scan(configuration);
        const ScanTree& tree = result.tree;
        const NodeID home = at(tree, {"home"});
        // A joined mount point carries firmlink in place of mountPoint, not both.
        EXPECT_EQ(tree.flags(home), NodeFlags::ofKind(NodeKind::directory) |
                                        (c.entersHome ? NodeFlags::firmlink : NodeFlags::mountPoint));
        EXPECT_EQ(tree.allocatedSize(home), c.entersHome ? 5'000'000 : 0);
        EXPECT_EQ(tree.allocatedSize(tree.root), c.entersHome ? 5'000'000 : 0);
        EXPECT_EQ(result.fileCount, c.entersHome ? 1 : 0);
        EXPECT_EQ(tree.flags(at(tree, {"media"})),
                  NodeFlags::ofKind(NodeKind::directory) | NodeFlags::mountPoint);
        EXPECT_TRUE(tree.children(at(tree, {"media"})).empty());
        EXPECT_EQ(tree.flags(at(tree, {"plain"})), NodeFlags::ofKind(NodeKind::directory));
        // Only mount points that were not entered are reported, so the joined home drops out of
        // the list.
        const std::vector<std::string> stoppedAt =
            c.entersHome ? std::vector<std::string>{"/fake/media"}
                         : std::vector<std::string>{"/fake/home", "/fake/media"};
        EXPECT_EQ(result.mountPoints, stoppedAt);
        EXPECT_EQ(result.configuration.firmlinks, c.firmlinks);
    }
    // All four cases share this fake. Home was joined in one of them, so it is read once in total,
    // and media not at all.
    const auto paths = fake.readPaths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/fake/media"), 0);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/fake/home"), 1);
}

// A mount whose server never answers (a stale network mount) is a mount point like any other: its
// own facts are read without waiting on the server, it is not entered, and the scan ends.
TEST(Scanner, AMountThatNeverAnswersIsAMountPointAndTheScanEnds) {
    TempTree tree;
    tree.file("docs/a", 5000);
    tree.folder("remote");
    // Resolved before the mount exists, so the lookup itself cannot wait on the dead server.
    const std::string root = fs::canonical(tree.root()).string();
    // The check runs in a child process and answers with a status; 10 and 11 tell which condition
    // failed.
    const int status = test::runWithDeadFuseAt(root + "/remote", [&] {
        const ScanResult result = Scanner().scan(configurationFor(root));
        if (result.mountPoints != std::vector<std::string>{root + "/remote"} || !result.inaccessible.empty())
            return 10;
        if (result.fileCount != 1 || result.tree.flags(at(result.tree, {"remote"})) !=
                                         (NodeFlags::ofKind(NodeKind::directory) | NodeFlags::mountPoint))
            return 11;
        return 0;
    });
    // Being unable to mount says nothing about the scanner, so the test is skipped and not failed.
    if (status == test::cannotMount)
        GTEST_SKIP() << "mounting a FUSE file system needs root, /dev/fuse and a mount namespace";
    EXPECT_EQ(status, 0) << "128 + " << SIGALRM << ": the child waited on the mount until its time ran out";
}

TEST(Scanner, RecordsAnUnreadableFolderAndGoesOn) {
    TempTree tree;
    ::chmod(tree.root().c_str(), 0755);
    tree.file("open/file", 2'000'000);
    tree.file("locked/hidden", 10);
    ::chmod(tree.path("locked").c_str(), 0000);
    const std::string root = fs::canonical(tree.root()).string();
    // Root reads folders whatever their mode bits, so the scan must run without privileges for
    // 0000 to have an effect. The numbers returned tell which check failed.
    const int status = test::runWithoutPrivileges([&] {
        const ScanResult result = Scanner().scan(ScanConfiguration(root, threshold, 2));
        const ScanTree& scanned = result.tree;
        if (result.inaccessible !=
            std::vector<InaccessibleItem>{{root + "/locked", InaccessibleItem::Reason::permissionDenied()}}) {
            return 10;
        }
        const auto locked = child(scanned, scanned.root, "locked");
        if (!locked || !scanned.flags(*locked).contains(NodeFlags::unreadable | NodeFlags::subtreeIncomplete))
            return 11;
        // The mark climbs from the locked folder, so a reader of the root alone can tell that its
        // total may be short.
        if (!scanned.flags(scanned.root).contains(NodeFlags::subtreeIncomplete))
            return 12;
        if (scanned.allocatedSize(scanned.root) != blocksOf(root + "/open/file"))
            return 13;
        if (result.isPartial)
            return 14;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

// Names are opened by their bytes and only repaired for display. A lone E9 byte is not valid
// UTF-8, so it separates the two.
TEST(Scanner, KeepsNamesThatAreNotUtf8AsBytes) {
    TempTree tree;
    tree.file("caf\xE9/menu", 2'000'000);
    const ScanResult result = Scanner().scan(configurationFor(tree.root(), 2));
    const NodeID file = at(result.tree, {"caf\xE9", "menu"});
    EXPECT_EQ(result.tree.path(file), result.tree.rootPath + "/caf\xEF\xBF\xBD/menu");
    // The file's size reaches the root only if the folder was opened by its original bytes, since
    // no folder has the repaired name.
    EXPECT_EQ(result.tree.allocatedSize(result.tree.root), blocksOf(tree.path("caf\xE9/menu")));

    // The same for error reports: the path in the inaccessible list is the repaired text.
    FakeDirectoryReader fake;
    fake.addFolder("/fake", {folderEntry("caf\xE9")});
    fake.addFailure("/fake/caf\xE9", DirectoryReadError::permissionDenied());
    const ScanResult faked = fakeScanner(fake).scan(ScanConfiguration("/fake", threshold, 1));
    EXPECT_THAT(
        faked.inaccessible,
        ElementsAre(InaccessibleItem{"/fake/caf\xEF\xBF\xBD", InaccessibleItem::Reason::permissionDenied()}));
}

TEST(Scanner, AStopBeforeTheStartGivesAPartialRootOnly) {
    TempTree tree;
    tree.file("a/b", 10);
    std::stop_source stop;
    stop.request_stop();
    int reports = 0;
    // The clock stands still, so the only report is the final one however slow the machine.
    test::ManualClock clock;
    const ScanResult result =
        Scanner(ScanHooks{}, {}, clock)
            .scan(
                configurationFor(tree.root()), [&](const ScanProgress&) { ++reports; }, stop.get_token());
    // A scan that is stopped at once still delivers its final report.
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(result.duration, std::chrono::nanoseconds(0));
    EXPECT_TRUE(result.isPartial);
    // Only the root's node exists, because nothing was listed; it is marked interrupted itself as
    // well as incomplete.
    EXPECT_EQ(result.tree.nodeCount(), 1);
    EXPECT_EQ(result.tree.flags(result.tree.root),
              NodeFlags::ofKind(NodeKind::directory) | NodeFlags::interrupted | NodeFlags::subtreeIncomplete);
}

TEST(Scanner, ScansATinyTreeThousandsOfTimesOnSeveralThreadsWithoutHanging) {
    // Many short scans at many widths pass often through the moment a worker waits on an empty
    // queue; a lost wake-up there hangs the scan, and the watchdog fails the run. It counts from
    // the last scan to end, so a loaded machine may take as long as it needs for them all.
    TempTree tree;
    for (int folder = 0; folder < 6; ++folder) {
        for (int sub = 0; sub < 3; ++sub)
            tree.file(std::to_string(folder) + "/" + std::to_string(sub) + "/f", 10);
    }
    // Each finished scan restarts its wait, so 55 seconds bound the gap between two finished scans
    // and not the whole run.
    test::Watchdog watchdog("tiny scans", std::chrono::seconds(55));
    constexpr int threads = 4;
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    constexpr int scansPerThread = 50; // the sanitizers watch every access instead
#else
    constexpr int scansPerThread = 500;
#endif
    std::atomic<int> wrong{0};
    {
        // Leaving this scope joins the threads, so the count of wrong results is read only after
        // all of them are done.
        std::vector<std::jthread> scanning;
        for (int t = 0; t < threads; ++t) {
            scanning.emplace_back([&, t] {
                for (int i = 0; i < scansPerThread; ++i) {
                    const ScanResult result =
                        Scanner().scan(configurationFor(tree.root(), 2 + (t * scansPerThread + i) % 15));
                    // Six outer folders with three inner ones each make 24, with one file in each
                    // inner folder.
                    if (result.isPartial || result.directoryCount != 6 + 18 || result.fileCount != 18)
                        wrong.fetch_add(1);
                    watchdog.moved();
                }
            });
        }
    }
    EXPECT_EQ(wrong.load(), 0);
}

// Lists through the real reader and counts how each folder was opened.
class OpenCountingReader final : public DirectoryReading {
public:
    // The counters are shared by the readers of all workers and therefore atomic, while each
    // reader lists through its own inner_.
    OpenCountingReader(std::atomic<std::int64_t>& byPath, std::atomic<std::int64_t>& byParent)
        : byPath_(byPath), byParent_(byParent) {}

    std::expected<void, DirectoryReadError> read(std::string_view path, const ShouldContinue& shouldContinue,
                                                 const OnEntry& onEntry) override {
        byPath_.fetch_add(1);
        return inner_.read(path, shouldContinue, onEntry);
    }
    // A parent of 0 or more is the open descriptor from which name is opened; a negative one means
    // there is none, so the full path is used and counted as such. Both overrides are needed, or
    // opens made through the other would go uncounted.
    std::expected<void, DirectoryReadError> readAt(int parent, std::string_view name, std::string_view path,
                                                   UniqueFd* opened, const ShouldContinue& shouldContinue,
                                                   const OnEntry& onEntry) override {
        (parent >= 0 ? byParent_ : byPath_).fetch_add(1);
        return inner_.readAt(parent, name, path, opened, shouldContinue, onEntry);
    }

private:
    BulkDirectoryReader inner_;
    std::atomic<std::int64_t>& byPath_;
    std::atomic<std::int64_t>& byParent_;
};

TEST(Scanner, OpensEachFolderOfADeepTreeFromItsParentSoDepthCostsLinearTime) {
    // 4,000 levels of "d" put the deepest paths at twice PATH_MAX; opened by full path, each
    // folder would walk every level above it again (bench/deep-scan-bench shows the times).
    // In memory where there is a tmpfs: 8,000 folders made and removed on a busy disk are slow.
    std::error_code noMemory;
    // The overload taking an error code answers false when the check fails, where the other would
    // throw; the ordinary temporary folder is used then.
    TempTree tree(fs::is_directory("/dev/shm", noMemory) ? fs::path("/dev/shm") : fs::temp_directory_path());
    constexpr int levels = 4000;
    const test::DeepChain chain(tree.root(), levels, "d");
    // Each level adds the two bytes "/d", so 4,000 levels exceed 8,000 bytes against a PATH_MAX of
    // 4,096 on Linux. A shorter chain would pass even with opens by full path.
    ASSERT_GT(chain.path().size(), static_cast<std::size_t>(PATH_MAX));
    std::atomic<std::int64_t> byPath{0};
    std::atomic<std::int64_t> byParent{0};
    const Scanner scanner(ScanHooks{},
                          [&] { return std::make_unique<OpenCountingReader>(byPath, byParent); });

    const ScanResult result = scanner.scan(configurationFor(tree.root(), 4));
    EXPECT_FALSE(result.isPartial);
    EXPECT_TRUE(result.inaccessible.empty());
    EXPECT_EQ(result.directoryCount, levels);
    EXPECT_EQ(result.fileCount, 1);
    EXPECT_EQ(byPath.load(), 1); // the root
    // One open per level, each relative to its parent, so no folder fell back to its full path.
    EXPECT_EQ(byParent.load(), levels);
    NodeID folder = result.tree.root;
    // Goes down level by level and stops at the first gap, with its depth in the message.
    for (int level = 0; level < levels; ++level) {
        const auto next = child(result.tree, folder, "d");
        ASSERT_TRUE(next.has_value()) << "level " << level;
        folder = *next;
    }
    EXPECT_EQ(result.tree.children(folder).size(), 1);
}

TEST(Scanner, CancellingAfterTheFirstListingLeavesQueuedFoldersInterrupted) {
    TempTree tree;
    tree.file("a/inside", 10);
    tree.file("b/inside", 10);
    tree.file("top", 2'000'000);
    // Stopped once the root is listed, as its subfolders' listings begin.
    std::stop_source stop;
    // Stops after one finished listing, the root's, so a and b are known and queued but not yet
    // read.
    const auto hooks = test::ListingHooks::stopOnceListed(1, [&stop] { stop.request_stop(); });
    const ScanResult result =
        Scanner(ScanHooks{}, hooks.readers()).scan(configurationFor(tree.root()), {}, stop.get_token());
    const ScanTree& scanned = result.tree;
    EXPECT_TRUE(result.isPartial);
    for (std::string_view name : {"a", "b"}) {
        const NodeID folder = at(scanned, {name});
        EXPECT_EQ(scanned.flags(folder), NodeFlags::ofKind(NodeKind::directory) | NodeFlags::interrupted |
                                             NodeFlags::subtreeIncomplete);
        // Queued folders keep their node without children; together with the flag this tells them
        // from folders that are truly empty.
        EXPECT_EQ(scanned.children(folder).size(), 0);
    }
    EXPECT_TRUE(scanned.flags(scanned.root).contains(NodeFlags::subtreeIncomplete));
    // The root's own listing was finished, so it is incomplete only because of what lies below it.
    EXPECT_FALSE(scanned.flags(scanned.root).contains(NodeFlags::interrupted));
    EXPECT_EQ(scanned.allocatedSize(scanned.root), blocksOf(tree.path("top")));
}

TEST(Scanner, CancellingMidListingKeepsTheBatchesAlreadyRead) {
    // Batches of two entries, so a stop can fall between two batches of one folder.
    FakeDirectoryReader fake(2);
    std::vector<FakeDirectoryReader::Entry> many;
    for (int i = 0; i < 10; ++i)
        many.push_back(fileEntry("f" + std::to_string(i), 2'000'000));
    many.push_back(folderEntry("sub"));
    fake.addFolder("/fake", {folderEntry("big")});
    fake.addFolder("/fake/big", many);
    // The listing of /fake completes (1 listing), then the hook cancels before /fake/big is popped,
    // so use a reader that stops /fake/big after its first batch instead.
    std::stop_source stop;
    class StoppingReader final : public DirectoryReading {
    public:
        StoppingReader(FakeDirectoryReader& fake, std::stop_source& stop) : fake_(fake), stop_(stop) {}
        std::expected<void, DirectoryReadError>
        read(std::string_view path, const ShouldContinue& shouldContinue, const OnEntry& onEntry) override {
            // Local to the call, so the count starts again for each folder.
            int batches = 0;
            return fake_.read(
                path,
                [&] {
                    // The check comes before each batch: the first lets f0 and f1 through, and the
                    // second requests the stop.
                    if (path == "/fake/big" && ++batches == 2)
                        stop_.request_stop();
                    // Asked after the stop was requested, so the scanner's own check refuses this
                    // very batch.
                    return shouldContinue();
                },
                onEntry);
        }

    private:
        FakeDirectoryReader& fake_;
        std::stop_source& stop_;
    };
    const Scanner scanner(ScanHooks{}, [&] { return std::make_unique<StoppingReader>(fake, stop); });
    const ScanResult result = scanner.scan(ScanConfiguration("/fake", threshold, 1), {}, stop.get_token());
    const NodeID big = at(result.tree, {"big"});
    EXPECT_TRUE(result.isPartial);
    EXPECT_TRUE(result.tree.flags(big).contains(NodeFlags::interrupted));
    // Two files of 2,000,000 were delivered before the stop; the other eight and "sub" were not.
    EXPECT_EQ(result.tree.children(big).size(), 2);
    EXPECT_EQ(result.tree.allocatedSize(result.tree.root), 4'000'000);
}

// The first large folder of a disk may take seconds to list: its files reach the reported count
// while its listing still runs, not when it ends.
TEST(Scanner, CountsTheFilesOfALargeFolderBeforeItsListingEnds) {
    // With 100 entries a batch, the 1,000 files take ten batches and the eighth check comes after
    // 700 entries.
    FakeDirectoryReader fake(100);
    std::vector<FakeDirectoryReader::Entry> many;
    for (int i = 0; i < 1000; ++i)
        many.push_back(fileEntry("f" + std::to_string(i), 2'000'000));
    fake.addFolder("/fake", {folderEntry("big")});
    fake.addFolder("/fake/big", many);
    std::atomic<std::int64_t> reported = 0;
    std::atomic<std::int64_t> seenWhileListing = 0;
    // Holds the listing of /fake/big after 700 entries until a report counts files, or 10 s pass.
    class HoldingReader final : public DirectoryReading {
    public:
        HoldingReader(FakeDirectoryReader& fake, std::atomic<std::int64_t>& reported,
                      std::atomic<std::int64_t>& seen)
            : fake_(fake), reported_(reported), seen_(seen) {}
        std::expected<void, DirectoryReadError>
        read(std::string_view path, const ShouldContinue& shouldContinue, const OnEntry& onEntry) override {
            int batches = 0;
            return fake_.read(
                path,
                [&] {
                    if (path == "/fake/big" && ++batches == 8) {
                        // The limit turns a scan that reports too late into a failed expectation
                        // instead of a hang.
                        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                        while (reported_ == 0 && std::chrono::steady_clock::now() < until)
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        // Noted while the listing is still held, so it cannot include files
                        // delivered later.
                        seen_ = reported_.load();
                    }
                    return shouldContinue();
                },
                onEntry);
        }

    private:
        FakeDirectoryReader& fake_;
        std::atomic<std::int64_t>& reported_;
        std::atomic<std::int64_t>& seen_;
    };
    // A short interval, so that a report is due while the listing is held.
    const Scanner scanner(hooksWith([](ScanHooks& h) { h.progressInterval = std::chrono::milliseconds(1); }),
                          [&] { return std::make_unique<HoldingReader>(fake, reported, seenWhileListing); });
    // This callback must run on a thread other than the held worker. On the same one, no report
    // could arrive during the wait and the noted count would stay 0.
    const ScanResult result = scanner.scan(ScanConfiguration("/fake", threshold, 1),
                                           [&](const ScanProgress& p) { reported = p.files; });
    EXPECT_GE(seenWhileListing.load(), 256);
    // No more than 700 files had been delivered at that moment, so a higher count would have been
    // made up.
    EXPECT_LE(seenWhileListing.load(), 700);
    EXPECT_EQ(result.fileCount, 1000);
}

TEST(Scanner, ReportsProgressOnceForAScanShorterThanTheInterval) {
    TempTree tree;
    tree.file("x/y", 2'000'000);
    std::vector<ScanProgress> reports;
    const ScanResult result =
        Scanner(hooksWith([](ScanHooks& h) {
            // Far longer than the scan, so the single report is the final one and must agree with
            // the result in every number.
            h.progressInterval = std::chrono::hours(1);
        })).scan(configurationFor(tree.root()), [&](const ScanProgress& p) { reports.push_back(p); });
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].files, result.fileCount);
    // Only x; the root is left out, as in the result's directoryCount.
    EXPECT_EQ(reports[0].directories, 1);
    EXPECT_EQ(reports[0].allocatedBytes, result.tree.allocatedSize(result.tree.root));
    EXPECT_EQ(reports[0].elapsed, result.duration);
    ASSERT_NE(reports[0].preview.root(), nullptr);
    EXPECT_TRUE(reports[0].preview.root()->isComplete);
    EXPECT_EQ(reports[0].preview.root()->allocatedBytes, result.tree.allocatedSize(result.tree.root));
}

TEST(Scanner, NamesEveryWorkerThreadEvenWhenThereIsLittleWork) {
    TempTree tree;
    std::mutex lock;
    std::set<std::string> names;
    const Scanner scanner(ScanHooks{}, [&] {
        // Linux limits thread names to 16 bytes with the ending zero, so this buffer holds any of
        // them.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        // The factory runs on the worker threads at the same time, and a std::set allows no
        // concurrent inserts.
        std::lock_guard guard(lock);
        names.insert(name);
        return Scanner::makeBulkReader();
    });
    scanner.scan(configurationFor(tree.root(), 3));
    // The names are read inside the factory, so each thread must be named before it asks for its
    // reader. The tree is empty, so all three workers start even though one could do the job.
    EXPECT_EQ(names, (std::set<std::string>{"SE.scan.0", "SE.scan.1", "SE.scan.2"}));
}

TEST(Scanner, AnEmptyRootIsOneNode) {
    TempTree tree;
    const ScanResult result = Scanner().scan(configurationFor(tree.root()));
    EXPECT_EQ(result.tree.nodeCount(), 1);
    EXPECT_EQ(result.fileCount, 0);
    EXPECT_EQ(result.directoryCount, 0);
    EXPECT_TRUE(result.tree.children(result.tree.root).empty());
    // Without children the range starts at none, so start must not be used as a node before the
    // size is checked.
    EXPECT_EQ(result.tree.children(result.tree.root).start, NodeID::none());
    EXPECT_FALSE(result.isPartial);
    EXPECT_EQ(result.tree.flags(result.tree.root), NodeFlags::ofKind(NodeKind::directory));
}

// A root that cannot be found gives a normal result with one unreadable node, so callers must look
// at the flags or the inaccessible list to notice it.
TEST(Scanner, AMissingRootIsOneUnreadableNode) {
    TempTree tree;
    const std::string missing = (tree.root() / "missing").string();
    const ScanResult result = Scanner().scan(ScanConfiguration(missing, threshold, 2));
    EXPECT_EQ(result.tree.nodeCount(), 1);
    EXPECT_EQ(result.tree.flags(result.tree.root),
              NodeFlags::ofKind(NodeKind::directory) | NodeFlags::unreadable | NodeFlags::subtreeIncomplete);
    EXPECT_THAT(result.inaccessible,
                ElementsAre(InaccessibleItem{missing, InaccessibleItem::Reason::notFound()}));
    EXPECT_FALSE(result.isPartial);
    // Nothing could be read about the root, so its time stays 0.
    EXPECT_EQ(result.tree.modificationSeconds(result.tree.root), 0u);
}

TEST(Scanner, ResolvesTheRootButKeepsTheConfigurationAsGiven) {
    TempTree tree;
    tree.file("real/f", 10);
    tree.symlink("real", "link");
    const ScanConfiguration configuration((tree.root() / "link").string(), threshold, 2);
    const ScanResult result = Scanner().scan(configuration);
    // The tree carries the resolved folder, while the configuration returned still names the link
    // and so can be compared with the one passed in.
    EXPECT_EQ(result.tree.rootPath, fs::canonical(tree.path("real")).string());
    EXPECT_EQ(result.configuration, configuration);
    EXPECT_EQ(result.fileCount, 1);
}

TEST(Scanner, PreviewShowsTwoLevelsAndAtMostItsCapacity) {
    // /fake holds a chain a/b/c/d and a folder "wide" with 4100 subfolders: more than the preview takes.
    FakeDirectoryReader fake;
    // One worker takes folders last-in first-out: "a" and its chain are listed before "wide".
    fake.addFolder("/fake", {folderEntry("wide"), folderEntry("a")});
    fake.addFolder("/fake/a", {folderEntry("b")});
    fake.addFolder("/fake/a/b", {folderEntry("c")});
    fake.addFolder("/fake/a/b/c", {folderEntry("d")});
    fake.addFolder("/fake/a/b/c/d", {fileEntry("deep", 2'000'000)});
    std::vector<FakeDirectoryReader::Entry> wide;
    for (int i = 0; i < 4100; ++i) {
        wide.push_back(folderEntry(std::to_string(i)));
        fake.addFolder("/fake/wide/" + std::to_string(i), {fileEntry("f", 10)});
    }
    // Scripted after its subfolders, since the entry list has to be complete when it is handed
    // over.
    fake.addFolder("/fake/wide", wide);

    ScanProgress last;
    // Each report overwrites the one before, so last ends up holding the final preview.
    const ScanResult result = fakeScanner(fake).scan(ScanConfiguration("/fake", threshold, 4),
                                                     [&](const ScanProgress& p) { last = p; });
    const ScanPreview& preview = last.preview;
    // 4,100 subfolders plus wide, a, b, c and d.
    EXPECT_EQ(result.directoryCount, 4105);
    ASSERT_EQ(preview.nodes.size(), 4096u);
    for (const auto& node : preview.nodes)
        EXPECT_LE(node.depth, 2);
    // Entries are found by name because their order depends on how the workers took turns.
    const auto aEntry = std::find_if(preview.nodes.begin(), preview.nodes.end(),
                                     [](const ScanPreview::Node& node) { return node.name == "a"; });
    ASSERT_NE(aEntry, preview.nodes.end());
    // b is shown; c and d count into it.
    EXPECT_EQ(preview.children(static_cast<std::size_t>(aEntry - preview.nodes.begin())).size(), 1);
    const auto wideEntry = std::find_if(preview.nodes.begin(), preview.nodes.end(),
                                        [](const ScanPreview::Node& node) { return node.name == "wide"; });
    ASSERT_NE(wideEntry, preview.nodes.end());
    EXPECT_TRUE(wideEntry->hasFoldedFolders);
    // All 4,100 files are here, whether their folder has an entry below wide or was folded into
    // it.
    EXPECT_EQ(wideEntry->files, 4100);
    const auto bEntry = std::find_if(preview.nodes.begin(), preview.nodes.end(),
                                     [](const ScanPreview::Node& node) { return node.name == "b"; });
    ASSERT_NE(bEntry, preview.nodes.end());
    EXPECT_EQ(bEntry->depth, 2);
    EXPECT_TRUE(preview.children(static_cast<std::size_t>(bEntry - preview.nodes.begin())).empty());
    // The file lies in d, two levels below b, which is the deepest entry shown on that path.
    EXPECT_EQ(bEntry->allocatedBytes, 2'000'000);
    EXPECT_TRUE(preview.root()->isComplete);
    // Folding moves bytes and files between entries but loses none, so the root agrees with the
    // tree.
    EXPECT_EQ(preview.root()->allocatedBytes, result.tree.allocatedSize(result.tree.root));
    EXPECT_EQ(preview.root()->files, result.fileCount);

    ScanProgress small;
    // The same script with room for the root and one folder only; the rest is counted into entries
    // that exist.
    fakeScanner(fake, hooksWith([](ScanHooks& h) { h.previewCapacity = 2; }))
        .scan(ScanConfiguration("/fake", threshold, 4), [&](const ScanProgress& p) { small = p; });
    ASSERT_EQ(small.preview.nodes.size(), 2u);
    EXPECT_TRUE(small.preview.root()->hasFoldedFolders);
    EXPECT_TRUE(small.preview.root()->isComplete);
    // 4,100 files below wide plus the one in d, although only two entries remain to carry them.
    EXPECT_EQ(small.preview.root()->files, 4101);
}

TEST(ScanWorker, JoinsPathsWithOneSeparator) {
    // The root already ends in the separator, so none is added. An empty base adds none either,
    // which keeps the name relative.
    EXPECT_EQ(ScanWorker::joinPath("/", "Users"), "/Users");
    EXPECT_EQ(ScanWorker::joinPath("/Users", "a"), "/Users/a");
    EXPECT_EQ(ScanWorker::joinPath("", "a"), "a");
}

} // namespace
} // namespace kelvarin
