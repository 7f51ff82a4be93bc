/*
 * Checks how paths are matched to mounts and how mounted disks are listed, compared and diffed.
 * The list tests feed text in the kernel's mountinfo layout to MountTable::parse, let describe
 * turn mounts into volumes without touching a disk, and compare the paths that come out of
 * VolumeList::fromMountTable. The home's mount runs through several tests: separateHome finds it,
 * ScopeCoverage can count it as part of "/", and reportsTheSameDisk compares its figures with the
 * root's. One test works on the machine's real mounts instead, with a pass-through FUSE layer.
 */
#include "Features/ScanSessions/MountedVolume.h"
#include "Features/ScanSessions/ScanSessions.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/PathNormalisation.h"
#include "StorageEngine/VolumeCapacity.h"
#include "tests/Support/PassThroughFuse.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>

namespace kelvarin {
namespace {

TEST(PathNormalisation, NormalisesAndComparesPathTexts) {
    struct Case {
        const char* path;
        const char* normal;
    };
    // Normalising drops empty and "." components and the trailing slash, and makes the path
    // absolute, so "a/b" becomes "/a/b" and an empty text becomes "/". A ".." stays: if /a is a
    // symbolic link, "/a/../b" need not be "/b", and the text alone cannot tell.
    const Case cases[] = {{"", "/"},
                          {".", "/"},
                          {"/", "/"},
                          {"//", "/"},
                          {"./a", "/a"},
                          {"a/b", "/a/b"},
                          {"/a/./b//", "/a/b"},
                          {"/a//b/./c/", "/a/b/c"},
                          {"/a/../b", "/a/../b"}};
    for (const Case& c : cases)
        EXPECT_EQ(normalizedPath(c.path), c.normal) << c.path;
    EXPECT_TRUE(pathLiesWithin("/a", "/a"));
    EXPECT_TRUE(pathLiesWithin("/x/y", "/"));
    // Containment goes by whole components. A bare prefix comparison would put "/ab" inside "/a",
    // and "Disk 2" inside "Disk".
    EXPECT_FALSE(pathLiesWithin("/ab", "/a"));
    EXPECT_FALSE(pathLiesWithin("/media/Disk 2", "/media/Disk"));
    EXPECT_TRUE(pathLiesWithin("/a/b", "/a"));
    EXPECT_EQ(longestMountPoint("/media/Disk/x", {"/", "/media/Disk"}), "/media/Disk");
    // "/media/Diskette" shares its first letters with "/media/Disk" but lies on the root, so the
    // longest match here is "/". With no mount points at all the answer is "/" too.
    EXPECT_EQ(longestMountPoint("/media/Diskette", {"/", "/media/Disk"}), "/");
    EXPECT_EQ(longestMountPoint("/x", {}), "/");
    // A resolver without an answer stands for a path that cannot be resolved, such as one on a
    // disk that is gone. canonicalPath then falls back to the normalised text.
    const auto none = [](std::string_view) { return std::optional<std::string>(); };
    EXPECT_EQ(canonicalPath("//gone/./disk/", none), "/gone/disk");
}

TEST(ScopeCoverage, CoversOnlyTheSameFileSystemWithTheHomeJoinedToRoot) {
    ScopeCoverage coverage;
    // Resolver and mount points are replaced by fixed answers, so the result does not depend on
    // the machine running the test.
    coverage.resolve = [](std::string_view path) { return std::optional<std::string>(path); };
    coverage.mountPoints = [] { return std::vector<std::string>{"/", "/home", "/media/Disk"}; };
    coverage.firmlinks = {"/home"};
    // "/home" is a mount of its own, yet a scan of "/" covers it because it is named in firmlinks.
    // "/media/Disk" is not named there, so only a scope on that disk covers its folders. Once
    // firmlinks is cleared, "/home/ann" falls outside "/" as well.
    EXPECT_TRUE(coverage.covers("/home/ann/Documents", "/"));
    EXPECT_FALSE(coverage.covers("/media/Disk/a", "/"));
    EXPECT_TRUE(coverage.covers("/media/Disk/a", "/media/Disk"));
    coverage.firmlinks.clear();
    EXPECT_FALSE(coverage.covers("/home/ann", "/"));
    // A path that cannot be resolved counts as not covered, even "/a", whose text lies plainly
    // under "/".
    coverage.resolve = [](std::string_view) { return std::optional<std::string>(); };
    EXPECT_FALSE(coverage.covers("/a", "/"));
}

// Stands in for the lookup of a volume's details, keyed on the mount's source. /dev/sdc1 plays a
// disk without a UUID, whose id is then its path, and /dev/nbd0 plays one that is not local.
MountedVolume describe(const MountTable::Mount& mount) {
    MountedVolume volume;
    volume.path = normalizedPath(mount.mountPoint);
    volume.id = mount.source == "/dev/sdc1" ? volume.path : "UUID-" + mount.source;
    volume.name = std::string(lastComponent(mount.mountPoint));
    volume.isLocal = mount.source != "/dev/nbd0";
    return volume;
}

TEST(VolumeList, ListsLocalVolumesRootFirstWithoutPseudoFileSystemsOrTheJoinedHome) {
    // "/media/Photos" comes before "/" in the table on purpose, so that the root's first place in
    // the result must come from the list and not from the input order. Device 8:17 is mounted
    // twice, at "/media/Photos" and "/srv/photos".
    const MountTable table = MountTable::parse("30 22 8:17 / /media/Photos rw - ext4 /dev/sdb1 rw\n"
                                               "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                               "23 22 8:2 / /home rw - ext4 /dev/sda2 rw\n"
                                               "24 22 0:21 / /proc rw - proc proc rw\n"
                                               "25 22 0:22 / /run rw - tmpfs tmpfs rw\n"
                                               "31 22 8:17 / /srv/photos rw - ext4 /dev/sdb1 rw\n"
                                               "32 22 8:33 / /media/stick rw - vfat /dev/sdc1 rw\n"
                                               "33 22 43:0 / /media/net rw - ext4 /dev/nbd0 rw\n"
                                               "34 22 0:40 / /mnt/share rw - nfs4 server:/x rw\n");
    EXPECT_EQ(VolumeList::separateHome(table, "/home/ann"), std::optional<std::string>("/home"));
    EXPECT_EQ(VolumeList::separateHome(table, "/root"), std::nullopt);
    // A tmpfs is left out of the list when it is mounted at /run, but still counts as the home's
    // own file system when the home lies on it.
    EXPECT_EQ(VolumeList::separateHome(MountTable::parse("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                                         "40 22 0:50 / /home rw - tmpfs tmpfs rw\n"),
                                       "/home/ann"),
              std::optional<std::string>("/home"));
    const auto volumes = VolumeList::fromMountTable(table, "/home/ann", describe);
    std::vector<std::string> paths;
    for (const auto& volume : volumes)
        paths.push_back(volume.path);
    // Of nine mounts three remain. "/home" is joined to "/", proc, tmpfs and nfs4 are not listed,
    // "/srv/photos" repeats the device of "/media/Photos", and "/media/net" is not local.
    EXPECT_EQ(paths, (std::vector<std::string>{"/", "/media/Photos", "/media/stick"}));
    // With the home on "/", its own mount point is an ordinary volume.
    EXPECT_EQ(VolumeList::fromMountTable(table, "/root", describe).size(), 4u);
    const auto holder = VolumeList::volume("/media/stick/DCIM", {"/"}, volumes);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->path, "/media/stick");
    // "/hidden" is a mount point that the volumes do not include. The answer is no volume at all,
    // rather than "/", which also contains the path but does not hold its files.
    EXPECT_FALSE(VolumeList::volume("/hidden/x", {"/hidden"}, volumes));
}

// The home's own file system is joined to the startup disk whatever it is, so the startup disk's
// scan enters it and covers it; a disk reached only through its folders is a disk like any other.
TEST(VolumeList, JoinsTheHomeOnAnyFileSystemItCanLiveOn) {
    struct Case {
        const char* mount; // the home's mount line
        std::optional<std::string> joined;
    };
    const Case cases[] = {
        {.mount = "23 22 8:2 / /home rw - ext4 /dev/sda2 rw", .joined = "/home"},
        {.mount = "23 22 0:50 / /home rw - tmpfs tmpfs rw", .joined = "/home"},
        {.mount = "23 22 0:51 / /home rw - nfs4 server:/home rw", .joined = "/home"},
        {.mount = "23 22 0:52 / /home rw - cifs //server/home rw", .joined = "/home"},
        {.mount = "23 22 0:53 / /home rw - 9p home rw", .joined = "/home"},
        {.mount = "23 22 0:54 / /home/ann rw - fuse.bindfs /srv/ann rw", .joined = "/home/ann"},
        {.mount = "23 22 0:55 / /home/ann rw - fuse.sshfs ann@server: rw", .joined = "/home/ann"},
        {.mount = "23 22 0:56 / /home rw - zfs rpool/home rw", .joined = "/home"},
        // A bind mount of the root's own disk is no disk of its own; a trigger holds nothing.
        {.mount = "23 22 8:1 /srv/home /home rw - ext4 /dev/sda1 rw", .joined = std::nullopt},
        {.mount = "23 22 0:57 / /home rw - autofs systemd-1 rw", .joined = std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mount);
        // Each case's home line has id 23, so the disk at "/home/ann/usb" hangs below the home's
        // mount through its parent field. The disk at "/srv/share/usb" hangs below the nfs4 mount
        // 41 in the same way.
        const MountTable table =
            MountTable::parse("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n" + std::string(c.mount) +
                              "\n"
                              "40 23 8:17 / /home/ann/usb rw - ext4 /dev/sdb1 rw\n"
                              "41 22 0:60 / /srv/share rw - nfs4 server:/share rw\n"
                              "42 41 8:33 / /srv/share/usb rw - ext4 /dev/sdc1 rw\n");
        EXPECT_EQ(VolumeList::separateHome(table, "/home/ann"), c.joined);
        std::vector<std::string> paths;
        for (const auto& volume : VolumeList::fromMountTable(table, "/home/ann", describe))
            paths.push_back(volume.path);
        // The list is the same in every case. A home on sshfs or nfs4 does not hide the USB disk
        // below it, whereas the disk below the nfs4 share is left out. The home itself gets no row
        // of its own, even where separateHome returns nothing.
        EXPECT_EQ(paths, (std::vector<std::string>{"/", "/home/ann/usb"}));
    }
}

// The space of the home's file system adds to the startup disk's only when it is a disk of its own:
// a layer over a folder of the root's disk (bindfs) reports the root's figures again.
TEST(VolumeList, CountsTheHomesSpaceOnceWhenItShowsTheRootDiskAgain) {
    struct statfs root {};
    root.f_blocks = 1000;
    root.f_frsize = 4096;
    root.f_files = 64;
    // The id is written as raw bytes because the names of the fields inside f_fsid differ between
    // platforms.
    std::memcpy(&root.f_fsid, std::array<int, 2>{7, 9}.data(), sizeof root.f_fsid);
    struct Case {
        const char* name;
        std::function<void(struct statfs&)> change;
        bool same;
    };
    const std::vector<Case> cases{
        {"the same file system", [](struct statfs&) {}, true},
        {"a layer that gives no id of its own",
         [](struct statfs& home) { std::memset(&home.f_fsid, 0, sizeof home.f_fsid); }, true},
        {"another disk of the same size",
         [](struct statfs& home) { reinterpret_cast<int*>(&home.f_fsid)[0] = 8; }, false},
        {"a server's disk of another size",
         [](struct statfs& home) {
             // Clearing the id takes it out of the comparison, as the second case shows, so the
             // differing block count alone has to tell the disks apart: 2000 against 1000.
             std::memset(&home.f_fsid, 0, sizeof home.f_fsid);
             home.f_blocks = 2000;
         },
         false},
        {"another count of files",
         [](struct statfs& home) {
             std::memset(&home.f_fsid, 0, sizeof home.f_fsid);
             // Size and block length still match here, and one file more, 65 against 64, is enough
             // to make it another disk.
             home.f_files = 65;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes a fresh copy, so nothing carries over to the next one.
        struct statfs home = root;
        c.change(home);
        EXPECT_EQ(VolumeList::reportsTheSameDisk(root, home), c.same);
    }
}

// The volume list itself, over a home on a FUSE layer that shows the startup disk again (bindfs
// over a folder of the root's): the startup disk's space is the root's alone, not twice it.
TEST(VolumeList, TheStartupDiskCountsAHomeThatShowsItAgainOnce) {
    test::TempTree tree;
    // The resolved path is needed because it is appended to the mount point below. For a tree at
    // /tmp/t the home becomes /tmp/t/mount/tmp/t/home.
    const std::filesystem::path root = std::filesystem::canonical(tree.root());
    const std::filesystem::path mount = tree.folder("mount");
    tree.folder("home");
    // The layer serves the whole root, read only here: the home is this tree's folder seen through it.
    const std::string home = mount.string() + root.string() + "/home";
    // Read before the layer is mounted, as the figure that the startup disk's total must still
    // equal with the home joined.
    const auto alone = VolumeCapacity::read("/");
    ASSERT_TRUE(alone.has_value());
    const int status = test::runOnPassThroughFuse("/", mount, [&] {
        ::setenv("HOME", home.c_str(), 1);
        // Without this check the test could pass for the wrong reason: a home that was not joined
        // would add no space either.
        if (VolumeList::separateHome(MountTable::current(), home) != mount.string()) {
            ADD_FAILURE() << "the home on the layer is not joined to the startup disk";
            return 1;
        }
        const auto volumes = VolumeList::mounted();
        const auto startup = std::ranges::find(volumes, std::string("/"), &MountedVolume::path);
        if (startup == volumes.end() || !startup->capacity) {
            ADD_FAILURE() << "no startup disk with its capacity";
            return 1;
        }
        EXPECT_EQ(startup->capacity->total, alone->total);
        // Failures are also reported through the return value, which the test compares with 0 once
        // the layer is done.
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "no FUSE disk can be mounted here: " << test::passThroughFuseUnavailable()
                     << " (or no mount namespace)";
    EXPECT_EQ(status, 0);
}

// A disk's name and capacity are read from its mount point: one reached through a network or FUSE
// mount would wait on that mount's server, which may never answer. A FUSE file system serving a
// disk of its own (NTFS through ntfs-3g) is a disk like any other.
TEST(VolumeList, LeavesOutADiskReachedThroughAMountThatMayWait) {
    // The home has no mount of its own here, so the sshfs mount below it is an ordinary network
    // mount. Disk 41 names it as its parent and is left out, while the fuseblk disk 42 hangs
    // directly below the root and stays.
    const MountTable table = MountTable::parse("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                               "40 22 0:50 / /home/ann/remote rw - fuse.sshfs host: rw\n"
                                               "41 40 8:49 / /home/ann/remote/usb rw - ext4 /dev/sdd1 rw\n"
                                               "42 22 8:65 / /media/win rw - fuseblk /dev/sde1 rw\n");
    std::vector<std::string> paths;
    for (const auto& volume : VolumeList::fromMountTable(table, "/home/ann", describe))
        paths.push_back(volume.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/", "/media/win"}));
}

TEST(VolumeEvent, DiffsListingsIntoMountsRenamesAndUnmounts) {
    const MountedVolume root{.id = "R", .name = "", .path = "/"};
    const MountedVolume photos{.id = "P", .name = "Photos", .path = "/media/Photos"};
    const MountedVolume moved{.id = "P", .name = "Pictures", .path = "/media/Pictures"};
    const MountedVolume relabelled{.id = "P", .name = "Pics", .path = "/media/Photos"};
    using E = VolumeEvent;
    EXPECT_EQ(E::diff({root, photos}, {root}), (std::vector<E>{{E::Unmounted{"/media/Photos"}}}));
    EXPECT_EQ(E::diff({root}, {root, photos}), (std::vector<E>{{E::Mounted{"/media/Photos"}}}));
    // Volumes are matched by id: the same id at a new path is one rename, not an unmount and a
    // mount.
    EXPECT_EQ(E::diff({root, photos}, {root, moved}),
              (std::vector<E>{{E::Renamed{"/media/Photos", "/media/Pictures"}}}));
    // A new name at an unchanged path is reported as Mounted for that path, since there is no
    // second path for Renamed to carry.
    EXPECT_EQ(E::diff({root, photos}, {root, relabelled}), (std::vector<E>{{E::Mounted{"/media/Photos"}}}));
    // Free space alone is no change.
    MountedVolume fuller = photos;
    fuller.capacity = VolumeCapacity("Photos", 100, 1, 1);
    EXPECT_TRUE(E::diff({root, photos}, {root, fuller}).empty());
}

TEST(MountedVolume, IsTheSameVolumeByUUIDOrByNameAndSizeWithout) {
    const MountedVolume a{.id = "U1", .name = "A", .path = "/media/a"};
    EXPECT_TRUE(isSameVolume(a, MountedVolume{.id = "U1", .name = "B", .path = "/media/a"}));
    EXPECT_FALSE(isSameVolume(a, MountedVolume{.id = "U2", .name = "A", .path = "/media/a"}));
    // An id equal to the path marks a volume without a UUID. Such an id proves little, as another
    // stick may be mounted at the same place, so the name and the total size must match too: 1000
    // against 2000 bytes is another volume.
    MountedVolume pathOnly{.id = "/media/s", .name = "S", .path = "/media/s"};
    pathOnly.capacity = VolumeCapacity("S", 1000, 10, 10);
    MountedVolume sameSize = pathOnly;
    EXPECT_TRUE(isSameVolume(pathOnly, sameSize));
    sameSize.capacity = VolumeCapacity("S", 2000, 10, 10);
    EXPECT_FALSE(isSameVolume(pathOnly, sameSize));
    MountedVolume renamed = pathOnly;
    renamed.name = "T";
    EXPECT_FALSE(isSameVolume(pathOnly, renamed));
}

} // namespace
} // namespace kelvarin
