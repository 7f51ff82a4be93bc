/*
 * Lists the mounted volumes, finds the one that holds a path and tells two listings apart. The
 * mounted function reads the mount table once and hands it to fromMountTable, which filters the
 * rows and calls back for the identity, flags and capacity of each row it keeps. A home on a file
 * system of its own is left out of the list, and its space is added to the root's unless both show
 * the same disk. Lookup and comparison then work on such lists by normalised path.
 */
#include "Features/ScanSessions/MountedVolume.h"

#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/PathNormalisation.h"
#include "FileSystemPrimitives/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

namespace kelvarin {

bool isSameVolume(const MountedVolume& recorded, const MountedVolume& current) {
    if (recorded.id != current.id)
        return false;
    // An id equal to the path is the fallback of volumeID and tells where a volume is mounted, not
    // which one it is. Another disk could be mounted there later, so the name and the total must
    // then agree as well.
    if (recorded.id != recorded.path && current.id != current.path)
        return true;
    if (recorded.name != current.name)
        return false;
    if (recorded.capacity.has_value() != current.capacity.has_value())
        return false;
    // Both capacities are known here or neither is, and two unknown ones count as equal. Free
    // space is left out, as it changes with ordinary use.
    return !recorded.capacity || recorded.capacity->total == current.capacity->total;
}

std::string longestMountPoint(std::string_view path, const std::vector<std::string>& candidates) {
    const std::string* best = nullptr;
    for (const std::string& candidate : candidates) {
        if (pathLiesWithin(path, candidate) && (!best || candidate.size() > best->size()))
            best = &candidate;
    }
    return best ? *best : std::string("/");
}

namespace VolumeList {
namespace {

// The count must match the list: a larger one would fill up with empty entries, which match a
// mount with an empty type, and a smaller one does not compile.
constexpr std::array<std::string_view, 30> pseudoTypes{
    "proc",        "sysfs",           "devtmpfs",   "devpts",     "tmpfs",   "ramfs",
    "cgroup",      "cgroup2",         "securityfs", "debugfs",    "tracefs", "pstore",
    "bpf",         "mqueue",          "hugetlbfs",  "configfs",   "fusectl", "autofs",
    "binfmt_misc", "efivarfs",        "nsfs",       "rpc_pipefs", "overlay", "squashfs",
    "fuse.portal", "fuse.gvfsd-fuse", "selinuxfs",  "nfsd",       "none",    "rootfs"};

std::string readFirstLine(const std::string& path) {
    auto text = WholeFile::read(AT_FDCWD, path.c_str());
    if (!text)
        return {};
    std::string line = std::move(*text);
    // Files in sysfs end their value with a line break, which would spoil a comparison such as the
    // one with "1" below.
    if (const auto end = line.find('\n'); end != std::string::npos)
        line.resize(end);
    return line;
}

// The file-system UUID udev lists for the device, or an id made from statfs and the device.
std::string volumeID(const MountTable::Mount& mount) {
    std::error_code error;
    // With the error code a missing folder gives an empty loop instead of an exception. The links
    // lead to device nodes, and st_rdev is the device such a node stands for, so it can be
    // compared with the mount's device.
    for (const auto& link : std::filesystem::directory_iterator("/dev/disk/by-uuid", error)) {
        struct stat facts {};
        if (::stat(link.path().c_str(), &facts) == 0 && S_ISBLK(facts.st_mode) &&
            facts.st_rdev == mount.device)
            return link.path().filename().string();
    }
    struct statfs fs {};
    if (::statfs(mount.mountPoint.c_str(), &fs) != 0)
        return mount.mountPoint;
    // The type of f_fsid is opaque, so its two words are copied out as bytes. All numbers are
    // printed in hexadecimal: device 8:17 ends the id in "-8-11".
    int words[2];
    std::memcpy(words, &fs.f_fsid, sizeof words);
    char text[80];
    std::snprintf(text, sizeof text, "FSID-%08X-%08X-%X-%X", static_cast<unsigned>(words[0]),
                  static_cast<unsigned>(words[1]), major(mount.device), minor(mount.device));
    return text;
}

} // namespace

void readBlockFlags(const std::string& sysBlock, dev_t device, MountedVolume& volume) {
    const std::string link =
        sysBlock + "/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::error_code error;
    // The link has to be resolved first, because the disk above a partition and the USB bus show
    // only in the real path. For 8:1 that may end in "block/sda/sda1"; the "partition" file there
    // leads one step up to "sda", which has the "removable" file.
    std::filesystem::path folder = std::filesystem::canonical(link, error);
    if (error)
        return;
    // A partition's disk is the folder above it.
    if (std::filesystem::exists(folder / "partition", error))
        folder = folder.parent_path();
    const bool removable = readFirstLine((folder / "removable").string()) == "1";
    // Many USB hard disks report 0 in "removable", so the bus is looked at too.
    const bool usb = folder.string().find("/usb") != std::string::npos;
    volume.isRemovable = removable || usb;
    volume.isEjectable = volume.isRemovable;
    volume.isInternal = !volume.isRemovable;
}

bool reportsTheSameDisk(const struct statfs& root, const struct statfs& home) {
    int rootID[2];
    int homeID[2];
    std::memcpy(rootID, &root.f_fsid, sizeof rootID);
    std::memcpy(homeID, &home.f_fsid, sizeof homeID);
    // An id of zero means the home's file system gives none, so the ids are compared only when it
    // has one. A differing id settles the matter; an equal one must still be borne out by the
    // totals.
    const bool noID = homeID[0] == 0 && homeID[1] == 0;
    if (!noID && (rootID[0] != homeID[0] || rootID[1] != homeID[1]))
        return false;
    // Blocks are counted in units of f_frsize, so both must agree. The free figures are not
    // compared, since they can move between the two calls.
    return root.f_blocks == home.f_blocks && root.f_frsize == home.f_frsize && root.f_files == home.f_files;
}

bool isPseudoFileSystem(std::string_view type) {
    return std::ranges::find(pseudoTypes, type) != pseudoTypes.end();
}

std::optional<std::string> separateHome(const MountTable& table, std::string_view home) {
    const auto root = std::ranges::find(table.mounts, std::string("/"), &MountTable::Mount::mountPoint);
    std::string resolvedHome = canonicalPath(home);
    const std::string* best = nullptr;
    const MountTable::Mount* holder = nullptr;
    for (const MountTable::Mount& mount : table.mounts) {
        // Of several mounts on one mount point the last row wins, since a later mount lies over an
        // earlier one. A disk mounted over its automount trigger at "/home" is thus found instead
        // of the trigger.
        if (pathLiesWithin(resolvedHome, mount.mountPoint) &&
            (!best || mount.mountPoint.size() >= best->size())) {
            best = &mount.mountPoint;
            holder = &mount;
        }
    }
    // The home's own file system holds the user's files whatever it is: a disk, memory (tmpfs), a
    // server (NFS, SMB, 9p) or a program (FUSE: sshfs, bindfs). An automount trigger holds none: what
    // it mounts lies over it.
    if (!holder || holder->mountPoint == "/" || MountTable::isAutomount(holder->fileSystemType))
        return std::nullopt;
    // A folder of the root's file system bound over the home has the root's device number and
    // brings no space of its own.
    if (root != table.mounts.end() && root->device == holder->device)
        return std::nullopt;
    return holder->mountPoint;
}

std::vector<MountedVolume>
fromMountTable(const MountTable& table, std::string_view home,
               const std::function<MountedVolume(const MountTable::Mount&)>& describe) {
    const auto joined = separateHome(table, home);
    const std::string resolvedHome = canonicalPath(home);
    std::vector<MountedVolume> volumes;
    std::set<std::uint64_t> devices;
    for (const MountTable::Mount& mount : table.mounts) {
        if (isPseudoFileSystem(mount.fileSystemType) || (joined && mount.mountPoint == *joined))
            continue;
        // Its name and capacity are read from the mount itself, which may wait for ever; the
        // home's own mount is entered anyway.
        if (table.mayWaitUnasked(mount, resolvedHome))
            continue;
        // Keeps what comes from a device node, so a source such as "server:/export" is dropped.
        // The root is exempt, as its source need not be a path below "/dev/".
        if (!mount.source.starts_with("/dev/") && mount.mountPoint != "/")
            continue;
        // Tested after the other filters, so a skipped row does not claim its device and hide a
        // later mount of it.
        if (!devices.insert(mount.device).second)
            continue; // a bind mount of a volume already listed
        MountedVolume volume = describe(mount);
        if (!volume.isLocal)
            continue;
        volumes.push_back(std::move(volume));
    }
    // Moves "/" to the front and keeps the table's order for the rest.
    std::ranges::stable_partition(volumes, [](const MountedVolume& v) { return v.path == "/"; });
    return volumes;
}

std::vector<MountedVolume> mounted() {
    const MountTable table = MountTable::current();
    const std::string home = FileSystemEnvironment::homeFolderOrRoot();
    // Worked out from the same table and home as in fromMountTable, so the mount left out there is
    // the one whose space is added here.
    const auto joined = separateHome(table, home);
    return fromMountTable(table, home, [&](const MountTable::Mount& mount) {
        MountedVolume volume;
        volume.path = normalizedPath(mount.mountPoint);
        volume.id = volumeID(mount);
        volume.name = MountTable::volumeName(mount.mountPoint);
        readBlockFlags("/sys/dev/block", mount.device, volume);
        if (auto capacity = VolumeCapacity::read(mount.mountPoint)) {
            // The separate home is part of the startup disk: its space adds to the root's, unless
            // it only shows the startup disk again through a layer of its own (bindfs over a folder
            // of the root's).
            if (volume.path == "/" && joined) {
                struct statfs rootFigures {};
                struct statfs homeFigures {};
                // If either call fails, the two count as different disks and the home's space is
                // added, provided its capacity can be read.
                const bool sameDisk = ::statfs(mount.mountPoint.c_str(), &rootFigures) == 0 &&
                                      ::statfs(joined->c_str(), &homeFigures) == 0 &&
                                      reportsTheSameDisk(rootFigures, homeFigures);
                if (!sameDisk) {
                    if (const auto home = VolumeCapacity::read(*joined)) {
                        // A root of 100 GB with a home of 400 GB is shown as 500 GB. The purgeable
                        // figure stays the root's own.
                        capacity->total += home->total;
                        capacity->free += home->free;
                        capacity->reserved += home->reserved;
                    }
                }
            }
            volume.capacity = std::move(*capacity);
        }
        return volume;
    });
}

std::optional<MountedVolume> volume(std::string_view path, const std::vector<std::string>& extraMountPoints,
                                    const std::vector<MountedVolume>& volumes) {
    std::vector<std::string> candidates;
    // Extra mount points compete with the volumes so that a path below one is not credited to the
    // volume around it. With "/" listed and "/mnt/nas" extra, "/mnt/nas/a" gives "/mnt/nas", which
    // no volume has, and the result is none instead of "/".
    for (const std::string& extra : extraMountPoints)
        candidates.push_back(normalizedPath(extra));
    for (const MountedVolume& v : volumes)
        candidates.push_back(v.path);
    const std::string best = longestMountPoint(normalizedPath(path), candidates);
    const auto found = std::ranges::find(volumes, best, &MountedVolume::path);
    return found == volumes.end() ? std::nullopt : std::optional(*found);
}

} // namespace VolumeList

std::vector<VolumeEvent> VolumeEvent::diff(const std::vector<MountedVolume>& before,
                                           const std::vector<MountedVolume>& after) {
    std::vector<VolumeEvent> events;
    std::set<std::string> renamedTo;
    for (const MountedVolume& old : before) {
        if (std::ranges::find(after, old.path, &MountedVolume::path) != after.end())
            continue;
        const auto moved = std::ranges::find_if(after, [&](const MountedVolume& v) {
            // A rename needs an id that is more than the path and a target path that was not in
            // use before. If "/media/a" goes and "/media/b" appears with the same UUID, one
            // Renamed results; without such an id it is an Unmounted followed by a Mounted.
            return v.id == old.id && v.id != v.path &&
                   std::ranges::find(before, v.path, &MountedVolume::path) == before.end();
        });
        if (moved != after.end()) {
            events.push_back({Renamed{old.path, moved->path}});
            renamedTo.insert(moved->path);
        } else {
            events.push_back({Unmounted{old.path}});
        }
    }
    for (const MountedVolume& now : after) {
        // Already told as a rename; without this the new path would be reported as mounted too.
        if (renamedTo.contains(now.path))
            continue;
        const auto old = std::ranges::find(before, now.path, &MountedVolume::path);
        // Another disk at the same path gives one Mounted and no Unmounted, because the loop above
        // finds the path in both lists. A change of capacity or flags gives no event.
        if (old == before.end() || old->name != now.name || old->id != now.id)
            events.push_back({Mounted{now.path}});
    }
    return events;
}

} // namespace kelvarin
