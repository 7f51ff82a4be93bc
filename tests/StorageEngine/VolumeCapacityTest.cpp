/*
 * Checks how space figures are kept consistent: the parts of a volume's capacity, the space of
 * swap files and the sleep image, and the mount table that tells which mount holds a path. Many
 * cases use plain numbers or text, which reach inputs a real disk seldom shows, such as negative
 * counts. The others read temporary folders and rely on Linux, where /proc is a separate file
 * system.
 */
#include "StorageEngine/VolumeCapacity.h"
#include "StorageEngine/MountTable.h"
#include "StorageEngine/SystemVolumeUsage.h"

#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>

namespace kelvarin {
namespace {

using test::TempTree;

// Total is raised to at least 0, free is held between 0 and total, and purgeable is what important
// adds beyond free, cut to the room left. With 1000, 100 and 5000, free is 100 and purgeable 1000
// - 100 = 900, not 4900.
TEST(VolumeCapacity, KeepsItsPartsWithinTheTotal) {
    struct Case {
        std::int64_t total, available, important;
        std::int64_t free, purgeable;
    };
    const Case cases[] = {
        {1000, 100, 160, 100, 60},   {1000, 100, 100, 100, 0}, {1000, 1200, 1200, 1000, 0},
        {-1, 100, 160, 0, 0},        {0, 100, 160, 0, 0},      {1000, -5, -5, 0, 0},
        {1000, 100, 5000, 100, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + "/" + std::to_string(c.available) + "/" +
                     std::to_string(c.important));
        const VolumeCapacity capacity("", c.total, c.available, c.important);
        EXPECT_EQ(capacity.total, std::max<std::int64_t>(0, c.total));
        EXPECT_EQ(capacity.free, c.free);
        EXPECT_EQ(capacity.purgeable, c.purgeable);
    }
    const VolumeCapacity capacity("disk", 1000, 100, 160);
    // 1000 - 100 - 60 = 840, so purgeable space does not count as used. A scan that counted more
    // than this, such as 900, leaves 0 uncounted instead of a negative figure.
    EXPECT_EQ(capacity.used(), 840);
    EXPECT_EQ(capacity.uncounted(900), 0);
    EXPECT_EQ(capacity.uncounted(500), 340);
}

// With 4-byte blocks the first case gives free 350 * 4 = 1400 and used (1000 - 400) * 4 = 2400.
// The 50 reserved blocks, 200 bytes, are in neither, so free and used need not add up to total.
TEST(VolumeCapacity, CountsRootsReservedBlocksAsNeitherUsedNorFree) {
    struct Case {
        std::uint64_t blocks, bfree, bavail;
        std::int64_t total, free, used;
    };
    const Case cases[] = {
        // A large reserve: used is what df shows, blocks - bfree, never the reserve as well.
        {.blocks = 1000, .bfree = 400, .bavail = 350, .total = 4000, .free = 1400, .used = 2400},
        {.blocks = 1000, .bfree = 400, .bavail = 400, .total = 4000, .free = 1600, .used = 2400},
        // Figures out of order never make a part negative.
        {.blocks = 1000, .bfree = 1200, .bavail = 1300, .total = 4000, .free = 4000, .used = 0},
        {.blocks = 0, .bfree = 0, .bavail = 0, .total = 0, .free = 0, .used = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.blocks) + "/" + std::to_string(c.bfree) + "/" +
                     std::to_string(c.bavail));
        const auto capacity = VolumeCapacity::fromBlocks("disk", 4, c.blocks, c.bfree, c.bavail);
        EXPECT_EQ(capacity.total, c.total);
        EXPECT_EQ(capacity.free, c.free);
        EXPECT_EQ(capacity.purgeable, 0);
        EXPECT_EQ(capacity.used(), c.used);
        EXPECT_EQ(capacity.uncounted(c.used), 0);
        EXPECT_EQ(capacity.uncounted(0), c.used);
    }
    // A byte count beyond 64 bits saturates instead of wrapping.
    EXPECT_EQ(VolumeCapacity::fromBlocks("", 1u << 20, UINT64_MAX, 0, 0).total, INT64_MAX);
}

TEST(VolumeCapacity, ReadsTheVolumeHoldingAPath) {
    TempTree tree;
    const auto capacity = VolumeCapacity::read(tree.root().string());
    ASSERT_TRUE(capacity);
    EXPECT_GT(capacity->total, 0);
    EXPECT_LE(capacity->free, capacity->total);
    EXPECT_EQ(capacity->purgeable, 0);
    const auto missing = VolumeCapacity::read((tree.root() / "missing").string());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, FileManagerError::Kind::notFound);
}

// The fields before the lone dash vary in number, as shared:1 on the first line shows, so type and
// source have to be found from the dash on. \040 is the octal escape for a space. The line that
// does not parse is dropped without losing the others.
TEST(MountTable, ParsesMountinfoLines) {
    const MountTable table = MountTable::parse("22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                               "40 22 0:35 / /media/My\\040Disk rw - vfat /dev/sdb1 rw\n"
                                               "41 22 0:36 / /proc rw - proc proc rw\n"
                                               "bad line\n");
    ASSERT_EQ(table.mounts.size(), 3u);
    EXPECT_EQ(table.mounts[1].mountPoint, "/media/My Disk");
    EXPECT_EQ(table.mounts[1].fileSystemType, "vfat");
    EXPECT_EQ(table.mounts[1].source, "/dev/sdb1");
    const auto holding = table.mountHolding("/media/My Disk/photos", table.mounts[1].device);
    ASSERT_TRUE(holding);
    EXPECT_EQ(holding->mountPoint, "/media/My Disk");
    // A match must end at a whole path component, so My Disk does not hold My Diskette. The mount
    // at / would hold it, but has another device, so nothing is returned.
    EXPECT_EQ(table.mountHolding("/media/My Diskette", table.mounts[1].device), std::nullopt);
    EXPECT_EQ(table.mountHolding("/home/u", table.mounts[0].device)->mountPoint, "/");
}

// An escape is \x and two hex digits: 2f is a slash, 5c a backslash. ZZ is not hex and the final
// \x2 is a digit short, so both stay.
TEST(MountTable, DecodesTheBytesUdevEscapesInLabelLinks) {
    EXPECT_EQ(MountTable::decodeLabel("My\\x20Passport"), "My Passport");
    EXPECT_EQ(MountTable::decodeLabel("a\\x2fb\\x5c"), "a/b\\");
    EXPECT_EQ(MountTable::decodeLabel("plain"), "plain");
    // Not an escape: kept as it is.
    EXPECT_EQ(MountTable::decodeLabel("odd\\xZZ\\x2"), "odd\\xZZ\\x2");
}

// The third figure is the part a scan has already counted, so it is capped at the sum of the first
// two: 100 becomes 0 + 5 = 5. Uncounted is the rest, 15 - 4 = 11.
TEST(SystemVolumeUsage, ClampsItsFigures) {
    EXPECT_EQ(SystemVolumeUsage(-3, 5, 100), SystemVolumeUsage(0, 5, 5));
    EXPECT_EQ(SystemVolumeUsage(10, 5, -1).countedByScanBytes, 0);
    const SystemVolumeUsage usage(10, 5, 4);
    EXPECT_EQ(usage.total(), 15);
    EXPECT_EQ(usage.uncounted(), 11);
}

TEST(SystemVolumeUsage, AddsSwapFilesAndTheSleepImage) {
    TempTree tree;
    tree.file("vm/swapfile0", 8192);
    tree.file("vm/swapfile.tmp", 4096);
    tree.file("vm/sleepimage", 4096);
    tree.file("vm/sleepimage.old", 4096);
    tree.file("vm/other", 4096);
    const std::string vm = tree.path("vm").string();
    const std::string absent = tree.path("absent").string();
    // Allocated size in the 512-byte units of st_blocks, measured because a file system may give a
    // file more or less space than its length.
    const auto block = [&](const char* name) {
        struct stat facts {};
        ::lstat(tree.path(name).c_str(), &facts);
        return static_cast<std::int64_t>(facts.st_blocks) * 512;
    };
    // swapfile.tmp counts as swap along with swapfile0, but sleepimage.old is not taken for a
    // sleep image. The absent folder adds nothing and is no error.
    const std::int64_t swap = block("vm/swapfile0") + block("vm/swapfile.tmp");
    const std::int64_t sleep = block("vm/sleepimage");
    const std::array<std::string_view, 2> folders{vm, absent};
    // Same file system as the root: everything was counted by the scan.
    EXPECT_EQ(SystemVolumeUsage::read(folders, tree.root().string()),
              SystemVolumeUsage(swap, sleep, swap + sleep));
    // The root on another file system (/proc): nothing was.
    EXPECT_EQ(SystemVolumeUsage::read(folders, "/proc"), SystemVolumeUsage(swap, sleep, 0));
    // A root that cannot be examined gives no answer, unlike an absent searched folder, which
    // counts as empty.
    EXPECT_EQ(SystemVolumeUsage::read(folders, absent), std::nullopt);
    // On Linux the searched folders do not exist: all zero.
    EXPECT_EQ(SystemVolumeUsage::read(SystemVolumeUsage::folders, "/"), SystemVolumeUsage(0, 0, 0));
    EXPECT_EQ(SystemVolumeUsage::read({}, "/"), SystemVolumeUsage(0, 0, 0));
}

TEST(SystemVolumeUsage, GivesNothingForASwapFolderOrAnUnlistableFolder) {
    TempTree tree;
    ::chmod(tree.root().c_str(), 0755);
    // A folder with a swap file's name makes the whole reading give nothing, rather than count as
    // 0.
    tree.folder("vm/swapfile1");
    tree.file("locked/swapfile0", 10);
    ::chmod(tree.path("locked").c_str(), 0000);
    const std::string vm = tree.path("vm").string();
    const std::string locked = tree.path("locked").string();
    const std::string root = tree.root().string();
    const std::array<std::string_view, 1> swapFolder{vm};
    EXPECT_EQ(SystemVolumeUsage::read(swapFolder, root), std::nullopt);
    // Root ignores permission bits, so the locked folder is read without privileges. The temporary
    // root was set to 0755 above so that this reader can reach the folder at all.
    EXPECT_EQ(test::runWithoutPrivileges([&] {
                  const std::array<std::string_view, 1> lockedFolder{locked};
                  return SystemVolumeUsage::read(lockedFolder, root) == std::nullopt ? 0 : 1;
              }),
              0);
}

} // namespace
} // namespace kelvarin
