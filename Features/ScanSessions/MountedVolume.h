#pragma once

#include "StorageEngine/MountTable.h"
#include "StorageEngine/VolumeCapacity.h"

#include <sys/statfs.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kelvarin {

// A mounted volume the user can pick. Equal when path and name are equal: a change of free
// space alone is no change; `isSameVolume` is the strict identity test.
struct MountedVolume {
    std::string id;   // the file-system UUID, a stable id from statfs, or the mount path
    std::string name; // the label, else the mount point's last component; empty when unlabelled at "/"
    std::string path; // normalised mount path
    bool isInternal = false;
    bool isRemovable = false;
    bool isEjectable = false;
    std::optional<VolumeCapacity> capacity;
    bool isLocal = true;

    friend bool operator==(const MountedVolume& a, const MountedVolume& b) {
        return a.path == b.path && a.name == b.name;
    }
};

// Same id; for a volume known only by its path also the same name and total capacity.
bool isSameVolume(const MountedVolume& recorded, const MountedVolume& current);

// Listing the volumes from /proc/self/mountinfo, /sys/block and statvfs.
namespace VolumeList {

using Lister = std::function<std::vector<MountedVolume>()>;

// Pseudo file systems (proc, cgroup, tmpfs, ...) are no volumes.
bool isPseudoFileSystem(std::string_view type);

// The home folder's file system when it is not the root's, whatever its type (a disk, tmpfs, NFS,
// 9p, FUSE): joined to the startup disk, so it is scanned with "/" and never offered as a disk of
// its own. None when the home lies on "/".
std::optional<std::string> separateHome(const MountTable& table, std::string_view home);

// Whether the statfs figures of the home's file system are those of the root's: the same disk
// shown again through a layer (bindfs, another FUSE or network view), whose space must not be
// counted twice. A file system that gives no id of its own is judged by its totals alone.
bool reportsTheSameDisk(const struct statfs& root, const struct statfs& home);

// The local volumes of a mount table, "/" first; one entry per device; the separate home left out,
// and every disk reached through a network or FUSE mount other than the home's.
// `describe` fills in identity, flags and capacity of one mount.
std::vector<MountedVolume>
fromMountTable(const MountTable& table, std::string_view home,
               const std::function<MountedVolume(const MountTable::Mount&)>& describe);

// The removable and ejectable flags of the block device `device` from `sysBlock`
// ("/sys/dev/block"): a disk that says it is removable, or one on a USB bus; internal otherwise.
// Left as they are when the device has no entry.
void readBlockFlags(const std::string& sysBlock, dev_t device, MountedVolume& volume);

// The volumes mounted now.
std::vector<MountedVolume> mounted();

// The volume whose mount point holds `path` most closely; none when that is one of the extra
// mount points that is no listed volume.
std::optional<MountedVolume> volume(std::string_view path, const std::vector<std::string>& extraMountPoints,
                                    const std::vector<MountedVolume>& volumes);

} // namespace VolumeList

// A change between two listings.
struct VolumeEvent {
    struct Mounted {
        std::string path;
        friend bool operator==(const Mounted&, const Mounted&) = default;
    };
    struct Renamed {
        std::string oldPath, newPath;
        friend bool operator==(const Renamed&, const Renamed&) = default;
    };
    struct Unmounted {
        std::string path;
        friend bool operator==(const Unmounted&, const Unmounted&) = default;
    };
    std::variant<Mounted, Renamed, Unmounted> value;
    friend bool operator==(const VolumeEvent&, const VolumeEvent&) = default;

    // Linux tells of mounts only after the fact: a volume gone is unmounted, one new is mounted,
    // one whose id moved to another path is renamed, one whose name changed in place is mounted.
    static std::vector<VolumeEvent> diff(const std::vector<MountedVolume>& before,
                                         const std::vector<MountedVolume>& after);
};

// The deepest of `candidates` within which the path lies; "/" when none.
std::string longestMountPoint(std::string_view path, const std::vector<std::string>& candidates);

} // namespace kelvarin
