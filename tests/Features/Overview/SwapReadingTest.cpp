/*
 * Checks how swap space is read from a list in the form of "/proc/swaps" whose entries name real
 * files, so the expected sizes come from the disk. The reading gives a usage, possibly an empty
 * one, or none when an entry cannot be measured. One level up, measureOutside gives a swap figure
 * for "/" and leaves it out for another mount.
 */
#include "Features/Overview/OutsideMeasure.h"
#include "StorageEngine/SystemVolumeUsage.h"

#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace kelvarin {
namespace {

// "/proc/swaps" lists, over real files of a temporary tree: only swap files on the scanned disk
// count, by their allocated blocks.
TEST(SwapReading, CountsSwapFilesOfTheScannedDiskOnly) {
    test::TempTree tree;
    const auto plain = tree.file("swapfile", 64 * 1024);
    const auto spaced = tree.file("swap space\tfile", 32 * 1024);
    tree.folder("a folder");
    std::filesystem::create_symlink(plain, tree.path("linked"));
    struct stat facts {};
    ASSERT_EQ(::stat(plain.c_str(), &facts), 0);
    // st_blocks counts units of 512 bytes whatever the file system's own block size, so the figure
    // is the allocated space, not the list's Size column.
    const std::int64_t plainBytes = facts.st_blocks * 512;
    ASSERT_EQ(::stat(spaced.c_str(), &facts), 0);
    const std::int64_t spacedBytes = facts.st_blocks * 512;
    const std::string root = tree.root().string();
    const std::string header = "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n";
    // Blanks separate the columns, so those inside a path are written in octal: "swap space\tfile"
    // becomes "swap\040space\011file".
    const auto escaped = [](std::string path) {
        std::string out;
        for (char c : path)
            out += c == ' ' ? std::string("\\040") : c == '\t' ? std::string("\\011") : std::string(1, c);
        return out;
    };

    struct Case {
        const char* name;
        std::optional<std::string> list; // none: no list at all
        // None is a failed reading; an empty usage is a successful one that found nothing to
        // count.
        std::optional<SystemVolumeUsage> usage;
    };
    const Case cases[] = {
        {"no list", std::nullopt, SystemVolumeUsage()},
        {"no swap", header, SystemVolumeUsage()},
        {"a file", header + plain.string() + "\tfile\t64\t0\t-2\n",
         SystemVolumeUsage(plainBytes, 0, plainBytes)},
        {"escaped blanks", header + escaped(spaced.string()) + "\tfile\t32\t0\t-2\n",
         SystemVolumeUsage(spacedBytes, 0, spacedBytes)},
        {"a partition and zram are not files",
         header + "/dev/sda2\tpartition\t999\t0\t-2\n/dev/zram0\tpartition\t999\t0\t100\n",
         SystemVolumeUsage()},
        {"a file on another device", header + "/proc/self/status\tfile\t4\t0\t-2\n", SystemVolumeUsage()},
        {"a deleted file", header + plain.string() + "\\040(deleted)\tfile\t64\t0\t-2\n", std::nullopt},
        {"a folder", header + escaped((tree.root() / "a folder").string()) + "\tfile\t4\t0\t-2\n",
         std::nullopt},
        {"a link", header + tree.path("linked").string() + "\tfile\t4\t0\t-2\n", std::nullopt},
        {"a missing file", header + root + "/gone\tfile\t4\t0\t-2\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string listPath = tree.path("lists").string() + "/" + c.name;
        // Without a list nothing is written, so the reading meets a missing path and must give an
        // empty usage, not none.
        if (c.list)
            tree.text(std::string("lists/") + c.name, *c.list);
        EXPECT_EQ(SystemVolumeUsage::readSwaps(listPath, root, {}), c.usage);
    }
}

TEST(SwapReading, OnlyTheStartupDiskIsMeasured) {
    const auto outside = measureOutside(1234, "/media/usb", {});
    EXPECT_EQ(outside, (SystemDataReport::Outside{.used = 1234}));
    test::TempTree tree;
    // Linux has no snapshot lister, so "/" gets a swap figure and no count.
    const auto root = measureOutside(1234, "/", {}, tree.path("none").string());
    // The list at "none" does not exist, which reads as zero swap; naming it also keeps the
    // machine's own swap out of the result.
    EXPECT_EQ(root.swapAndSleepImage, 0);
    EXPECT_EQ(root.snapshotCount, std::nullopt);
}

} // namespace
} // namespace kelvarin
