/*
 * Checks what can be learned about shared file blocks, on real files and against a table of file
 * system types. Three answers are kept apart: no value for an item that is missing, an empty
 * `CloneInfo` where nothing is known, and filled fields where the extent map gives facts. What the
 * file system can do is found out at run time, and a test skips itself where extent maps, tmpfs or
 * cloning are not available.
 */
#include "FileSystemPrimitives/CloneInfo.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

// A failed `statfs`, for instance on a missing path, also gives false, so the caller skips its
// test.
bool onTmpfs(const std::filesystem::path& path) {
    struct statfs facts {};
    return ::statfs(path.c_str(), &facts) == 0 && facts.f_type == TMPFS_MAGIC;
}

TEST(CloneInfo, MissingItemsHaveNoFactsAndOtherItemsHaveEmptyOnes) {
    test::TempTree tree;
    tree.file("target", 10);
    tree.symlink("target", "link");
    tree.folder("folder");
    // Only the missing item gives `nullopt`. The link gives empty facts although its target is a
    // regular file, so it is not followed.
    EXPECT_EQ(CloneInfo::read(tree.path("missing").string()), std::nullopt);
    EXPECT_EQ(CloneInfo::read(tree.path("link").string()), CloneInfo{});
    EXPECT_EQ(CloneInfo::read(tree.path("folder").string()), CloneInfo{});
}

TEST(CloneInfo, CountsUnsharedExtentsAsPrivate) {
    test::TempTree tree;
    const auto data = tree.file("data", 100'000);
    const auto sparse = tree.sparseFile("sparse", 10'000'000);
    // File systems with delayed allocation may not have placed the data yet. The flush settles the
    // extents before they are read.
    const int fd = ::open(data.c_str(), O_RDONLY | O_CLOEXEC);
    ::fsync(fd);
    ::close(fd);

    const auto dataInfo = CloneInfo::read(data.string());
    ASSERT_TRUE(dataInfo.has_value());
    if (!dataInfo->privateSize)
        GTEST_SKIP() << "this file system keeps no extent map";
    EXPECT_GE(*dataInfo->privateSize, 100'000);
    EXPECT_EQ(dataInfo->cloneID, std::nullopt);
    EXPECT_EQ(dataInfo->cloneCount, std::nullopt);
    // Holes alone are no clone: nothing is known to be private or shared.
    EXPECT_EQ(CloneInfo::read(sparse.string()), CloneInfo{});
}

TEST(CloneInfo, FileSystemWithoutExtentMapsGivesNoFacts) {
    if (!onTmpfs("/dev/shm"))
        GTEST_SKIP() << "no tmpfs at /dev/shm";
    test::TempTree tree("/dev/shm");
    const auto data = tree.file("data", 10'000);
    EXPECT_EQ(CloneInfo::read(data.string()), CloneInfo{});
}

TEST(CloneInfo, ClonesShareTheirIdentifier) {
    test::TempTree tree;
    const auto original = tree.file("original", 256 * 1024);
    const auto copy = tree.path("copy");
    const int source = ::open(original.c_str(), O_RDONLY | O_CLOEXEC);
    const int target = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    // The ioctl makes the copy share the original's blocks, and it fails where the file system
    // cannot do so.
    const bool cloned = ::ioctl(target, FICLONE, source) == 0;
    ::close(source);
    ::close(target);
    if (!cloned)
        GTEST_SKIP() << "this file system cannot clone files";

    const auto a = CloneInfo::read(original.string());
    const auto b = CloneInfo::read(copy.string());
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->cloneID.has_value());
    EXPECT_EQ(a->cloneID, b->cloneID);
    // Nothing was written to the copy after cloning, so none of its bytes are its own.
    EXPECT_EQ(b->privateSize, 0);
}

// Clones and snapshots can hold a deleted file's blocks only on file systems that share blocks.
TEST(CloneInfo, OnlyFileSystemsThatShareBlocksMayHoldThemAfterADeletion) {
    struct Case {
        std::int64_t type;
        bool shares;
    };
    const Case cases[] = {
        {0x9123683E, true},  // Btrfs
        {0x58465342, true},  // XFS
        {0xCA451A4E, true},  // bcachefs
        {0x2FC12FC1, true},  // ZFS
        {0xEF53, false},     // ext2, ext3, ext4
        {0x01021994, false}, // tmpfs
        {0x9FA0, false},     // proc
        {0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sharesBlocks(c.type), c.shares) << std::hex << c.type;
    // A real path of a type that shares nothing, a path that cannot be queried, and a path with a
    // NUL inside. The length of 7 keeps the bytes after the NUL, which a plain C string would
    // lose.
    EXPECT_FALSE(folderMayShareBlocks("/proc"));
    EXPECT_FALSE(folderMayShareBlocks("/no/such/folder"));
    EXPECT_FALSE(folderMayShareBlocks(std::string("/tmp\0/x", 7)));
}

} // namespace
} // namespace kelvarin
