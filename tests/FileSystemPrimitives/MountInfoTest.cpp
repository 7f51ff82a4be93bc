/*
 * Gives mount tables written as text to the MountInfo parser and compares the results exactly,
 * then reads the real table of the running process. Escapes are checked on single fields first,
 * because parsing whole lines and matching a path with a space both rest on them. The last test
 * turns to WholeFile, which takes a folder descriptor and a name and gives back the content or
 * nothing.
 */
#include "FileSystemPrimitives/MountInfo.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "FileSystemPrimitives/WholeFile.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <algorithm>

namespace kelvarin {

TEST(MountInfo, UnescapesOnlyThreeOctalDigits) {
    struct Case {
        std::string_view field;
        std::string_view expected;
    };
    // A backslash and three octal digits stand for one byte: \040 is 4 * 8 = 32, a space, and \134
    // is 64 + 24 + 4 = 92, the backslash itself. Other sequences stay as written.
    const Case cases[] = {
        {"/media/My\\040Disk", "/media/My Disk"},
        {"/a\\011b\\012c\\134d", "/a\tb\nc\\d"},
        {"/end\\040", "/end "},
        {"/short\\04", "/short\\04"}, // too few digits at the end
        {"/nine\\949", "/nine\\949"}, // not octal
        {"/sign\\-12", "/sign\\-12"}, // a sign is not a digit
        {"/plain", "/plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MountInfo::unescapeField(c.field), c.expected) << c.field;
}

TEST(MountInfo, ParsesEveryWellFormedLine) {
    // The fields before the lone dash vary from none to two, so the file system type has no fixed
    // column. Three lines must be dropped: the plain words, the minor number x and the one without
    // a dash. The last line has no newline and still counts.
    const std::string table = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                              "30 22 8:17 / /media/My\\040Disk rw master:3 shared:4 - vfat /dev/sdb1 rw\n"
                              "31 22 8:2 /home/ann /srv/bound rw - ext4 /dev/sda2 rw\n"
                              "32 22 0:45 / /run/user/1000 rw - tmpfs tmpfs rw\n"
                              "not a mount line\n"
                              "33 22 8:x / /broken rw - ext4 /dev/sdc1 rw\n"
                              "34 22 8:3 / /no-separator rw shared:5 ext4 /dev/sdd1 rw\n"
                              "35 22 8:4 / /last rw - ext4 /dev/sde1 rw";
    const std::vector<MountInfo::Mount> expected = {
        {.device = makedev(8, 1),
         .root = "/",
         .mountPoint = "/",
         .fileSystemType = "ext4",
         .source = "/dev/sda1",
         .superOptions = "rw"},
        {.device = makedev(8, 17),
         .root = "/",
         .mountPoint = "/media/My Disk",
         .fileSystemType = "vfat",
         .source = "/dev/sdb1",
         .superOptions = "rw"},
        {.device = makedev(8, 2),
         .root = "/home/ann",
         .mountPoint = "/srv/bound",
         .fileSystemType = "ext4",
         .source = "/dev/sda2",
         .superOptions = "rw"},
        {.device = makedev(0, 45),
         .root = "/",
         .mountPoint = "/run/user/1000",
         .fileSystemType = "tmpfs",
         .source = "tmpfs",
         .superOptions = "rw"},
        {.device = makedev(8, 4),
         .root = "/",
         .mountPoint = "/last",
         .fileSystemType = "ext4",
         .source = "/dev/sde1",
         .superOptions = "rw"},
    };
    EXPECT_EQ(MountInfo::parse(table), expected);
    EXPECT_TRUE(MountInfo::parse("").empty());
}

TEST(MountInfo, AMountIsAtOrBelowAPathByWholeParts) {
    struct Case {
        const char* mountPoint;
        const char* path;
        bool atOrBelow;
    };
    // A bare prefix test would wrongly put /home/u/apps under /home/u/app, so the match must end
    // at a slash or at the end of the mount point.
    const Case cases[] = {
        {"/home/u/app", "/home/u/app", true},
        {"/home/u/app/data/games", "/home/u/app", true},
        {"/home/u/app/data", "/home/u/app/", true},
        {"/home/u/apps", "/home/u/app", false},
        {"/home/u/app-data", "/home/u/app", false},
        {"/home/u", "/home/u/app", false},
        {"/", "/home/u/app", false},
        {"/anything", "/", true},
        {"/home/u/app", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mountPoint) + " under " + c.path);
        EXPECT_EQ(MountInfo::isAtOrBelow(c.mountPoint, c.path), c.atOrBelow);
    }
    const auto table = MountInfo::parse("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                        "40 22 8:2 / /home/u/app\\040x/games rw - ext4 /dev/sdb1 rw\n");
    const MountInfo::Mount* found = MountInfo::firstAtOrBelow(table, "/home/u/app x");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->mountPoint, "/home/u/app x/games");
    // The root mount lies above this path, and in the other one a space, not a slash, follows the
    // shared prefix.
    EXPECT_EQ(MountInfo::firstAtOrBelow(table, "/home/u/app"), nullptr);
}

TEST(MountInfo, ReadsOwnTable) {
    // Every process has a root mount, and the table can be watched.
    const auto mounts = MountInfo::readOwn();
    EXPECT_NE(std::ranges::find(mounts, std::string("/"), &MountInfo::Mount::mountPoint), mounts.end());
    EXPECT_TRUE(MountInfo::openOwn());
}

TEST(WholeFile, ReadsWholeContentButNoLinkOrMissingFile) {
    test::TempTree tree;
    // At 40960 bytes, a reader that stopped after a first 4096-byte block would fail the
    // comparison.
    const std::string large(40 * 1024, 'q');
    tree.text("large", large);
    tree.symlink("large", "link");
    const UniqueFd folder(::open(tree.root().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    EXPECT_EQ(WholeFile::read(folder.get(), "large"), large);
    EXPECT_EQ(WholeFile::read(AT_FDCWD, tree.path("large").c_str()), large);
    // The link's target was just read in full, so an empty result means the link itself was
    // refused.
    EXPECT_EQ(WholeFile::read(folder.get(), "link"), std::nullopt);
    EXPECT_EQ(WholeFile::read(folder.get(), "missing"), std::nullopt);
}

} // namespace kelvarin
