#include "StorageEngine/MountTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvarin {
namespace {

// A look into a network file system waits on another machine, one into a FUSE file system on the
// program serving it: whichever way it is mounted, neither may be entered unasked.
TEST(MountTable, TellsTheFileSystemsALookMayWaitOn) {
    struct Case {
        const char* type;
        bool mayWait;
    };
    const Case cases[] = {
        {.type = "nfs4", .mayWait = true},
        {.type = "cifs", .mayWait = true},
        {.type = "smb3", .mayWait = true},
        {.type = "9p", .mayWait = true},
        {.type = "ceph", .mayWait = true},
        {.type = "fuse.sshfs", .mayWait = true},
        {.type = "fuse.rclone", .mayWait = true},
        {.type = "fuse.s3fs", .mayWait = true},
        {.type = "fuse.gvfsd-fuse", .mayWait = true},
        {.type = "fuse.portal", .mayWait = true},
        {.type = "fuse", .mayWait = true},
        {.type = "autofs", .mayWait = true},
        {.type = "ext4", .mayWait = false},
        {.type = "btrfs", .mayWait = false},
        {.type = "tmpfs", .mayWait = false},
        {.type = "overlay", .mayWait = false},
        // ntfs-3g serves a disk of its own, which the program lists and cleans like any other.
        {.type = "fuseblk", .mayWait = false},
        {.type = "fusectl", .mayWait = false},
        {.type = "vfat", .mayWait = false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MountTable::mayWait(c.type), c.mayWait) << c.type;
}

// Every path to a mount inside a network or FUSE mount walks through that mount's folders; a mount
// stacked on the same point, or made by an automount trigger, is reached without asking it.
TEST(MountTable, AMountReachedThroughOneThatMayWaitMayWaitAsWell) {
    const MountTable table = MountTable::parse("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                               "2 1 8:2 / /home rw - ext4 /dev/sda2 rw\n"
                                               "3 2 0:50 / /home/u/remote rw - fuse.rclone drive: rw\n"
                                               "4 3 0:51 / /home/u/remote/inner rw - tmpfs tmpfs rw\n"
                                               "5 2 0:52 / /home/u/remote-two rw - tmpfs tmpfs rw\n"
                                               "6 1 0:53 / /mnt/over rw - fuse.sshfs host: rw\n"
                                               "7 6 0:54 / /mnt/over rw - tmpfs tmpfs rw\n"
                                               "8 1 0:55 / /net rw - autofs systemd-1 rw\n"
                                               "9 8 8:3 / /net/disk rw - ext4 /dev/sda3 rw\n"
                                               "10 1 0:56 / /srv/share rw - nfs4 host:/share rw\n"
                                               "11 10 0:57 / /srv/share/deep/er rw - ext4 /dev/sdb1 rw\n");
    ASSERT_EQ(table.mounts.size(), 11u);
    struct Case {
        const char* mountPoint;
        const char* type;
        bool mayWait;
    };
    const Case cases[] = {
        {.mountPoint = "/", .type = "ext4", .mayWait = false},
        {.mountPoint = "/home", .type = "ext4", .mayWait = false},
        {.mountPoint = "/home/u/remote", .type = "fuse.rclone", .mayWait = true},
        {.mountPoint = "/home/u/remote/inner", .type = "tmpfs", .mayWait = true},
        {.mountPoint = "/home/u/remote-two", .type = "tmpfs", .mayWait = false},
        {.mountPoint = "/mnt/over", .type = "fuse.sshfs", .mayWait = true},
        {.mountPoint = "/mnt/over", .type = "tmpfs", .mayWait = false},
        {.mountPoint = "/net", .type = "autofs", .mayWait = true},
        {.mountPoint = "/net/disk", .type = "ext4", .mayWait = false},
        {.mountPoint = "/srv/share", .type = "nfs4", .mayWait = true},
        {.mountPoint = "/srv/share/deep/er", .type = "ext4", .mayWait = true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const MountTable::Mount& mount = table.mounts[i];
        SCOPED_TRACE(mount.mountPoint + " " + mount.fileSystemType);
        ASSERT_EQ(mount.mountPoint, cases[i].mountPoint);
        ASSERT_EQ(mount.fileSystemType, cases[i].type);
        EXPECT_EQ(table.mayWait(mount), cases[i].mayWait);
    }
}

// The home's own mount is entered by everything the program does, whatever it is, and so is a disk
// reached only through its folders; any other that may wait is not entered unasked.
TEST(MountTable, TheMountHoldingTheHomeIsEnteredWhateverItIs) {
    const MountTable table = MountTable::parse("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                               "2 1 0:40 / /home rw - nfs4 server:/home rw\n"
                                               "3 2 0:41 / /home/ann/remote rw - fuse.sshfs host: rw\n"
                                               "4 1 0:42 / /srv/share rw - nfs4 server:/share rw\n"
                                               "5 1 0:43 / /mnt/stack rw - fuse.rclone drive: rw\n"
                                               "6 5 0:44 / /mnt/stack rw - fuse.s3fs bucket rw\n"
                                               "7 2 8:17 / /home/ann/usb rw - ext4 /dev/sdb1 rw\n"
                                               "8 6 8:33 / /mnt/stack/u/usb rw - ext4 /dev/sdc1 rw\n");
    ASSERT_EQ(table.mounts.size(), 8u);
    struct Case {
        const char* home;
        std::vector<bool> unasked; // per mount, in table order
    };
    const Case cases[] = {
        {.home = "/home/ann", .unasked = {false, false, true, true, true, true, false, true}},
        {.home = "/home/ann/remote/work", .unasked = {false, true, false, true, true, true, true, true}},
        {.home = "/srv/share", .unasked = {false, true, true, false, true, true, true, true}},
        // Of two mounts on one point, the last listed holds what lies below it, and hides the other.
        {.home = "/mnt/stack/u", .unasked = {false, true, true, true, true, false, true, false}},
        {.home = "/root", .unasked = {false, true, true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home);
        std::vector<bool> unasked;
        for (const MountTable::Mount& mount : table.mounts)
            unasked.push_back(table.mayWaitUnasked(mount, c.home));
        EXPECT_EQ(unasked, c.unasked);
    }
}

// The folder a stacked file system lies on, read from its line of the table: an overlay's upper
// folder (its lower ones when it has none), whatever the table escapes in it; any other's source.
TEST(MountTable, TellsTheFolderAStackLiesOn) {
    struct Case {
        const char* line;
        const char* folder;
    };
    const Case cases[] = {
        {"40 1 0:50 / /home/ann rw - ecryptfs /home/.ecryptfs/ann/.Private rw,ecryptfs_sig=ab",
         "/home/.ecryptfs/ann/.Private"},
        {"41 1 0:51 / /merged rw - overlay overlay rw,lowerdir=/lo,upperdir=/up,workdir=/work", "/up"},
        {"42 1 0:52 / /merged rw - overlay overlay rw,upperdir=/up\\054per\\040dir,lowerdir=/lo,workdir=/w",
         "/up,per dir"},
        {"43 1 0:53 / /merged rw - overlay overlay ro,lowerdir=/a:/b", "/a:/b"},
        {"44 1 0:54 / /merged rw - overlay overlay rw", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto mounts = MountInfo::parse(c.line);
        ASSERT_EQ(mounts.size(), 1u);
        EXPECT_EQ(MountTable::stackedOn(mounts.front()), c.folder);
    }
}

} // namespace
} // namespace kelvarin
