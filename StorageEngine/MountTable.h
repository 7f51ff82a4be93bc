#pragma once

#include "FileSystemPrimitives/MountInfo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The mounts of this process as the mount table lists them, with the questions volumes ask of it.
struct MountTable {
    using Mount = MountInfo::Mount;

    std::vector<Mount> mounts;

    static MountTable parse(std::string_view mountinfo) { return MountTable{MountInfo::parse(mountinfo)}; }
    static MountTable current() { return MountTable{MountInfo::readOwn()}; }

    // The mount that holds `path` on `device`: the longest mount point containing the path.
    std::optional<Mount> mountHolding(std::string_view resolvedPath, std::uint64_t device) const;

    // udev names label links with bytes such as a space written as \x20; this turns them back.
    static std::string decodeLabel(std::string_view linkName);

    // File systems on another machine, and automount triggers: looking into one may wait on a
    // server or mount something.
    static bool isNetwork(std::string_view fileSystemType);
    static bool isAutomount(std::string_view fileSystemType) { return fileSystemType == "autofs"; }
    // A file system whose answers come from a program (FUSE: sshfs, rclone, s3fs, gvfsd-fuse, the
    // document portal) rather than from a disk; "fuseblk" serves a disk of its own and is not one.
    static bool isUserSpace(std::string_view fileSystemType);
    // Whether a call that looks into a mount of this type may wait for ever: on another machine, on
    // another program, or on an automount. Such a mount is never entered unless the user asked to.
    static bool mayWait(std::string_view fileSystemType);

    // The mount holding `path` (absolute, without links): the longest mount point at or above it,
    // the last listed of those on one point; none when no mount holds it.
    const Mount* holderOf(std::string_view path) const;

    // The first mount of `device`; none when the table lists none.
    const Mount* firstOfDevice(std::uint64_t device) const;
    // The folder a stacked file system (an overlay, an encrypted folder) lies on, as its mount
    // names it: an overlay's upper folder, else its lower ones; any other's source.
    static std::string stackedOn(const Mount& mount);

    // Whether reaching `mount` may wait for ever: it is of a type above, or its mount point lies
    // inside a network or FUSE mount of this table, whose folders every path to it goes through.
    bool mayWait(const Mount& mount) const;
    // The same, but never for the mount holding `home` (absolute, without links), nor for a mount
    // reached only through that one's folders: the program reads and writes the home all the time,
    // so that mount is entered whatever it is. `mount` is one of this table's own.
    bool mayWaitUnasked(const Mount& mount, std::string_view home) const;

    // A volume's name: its file-system label when it has one, else the last component of its mount
    // point; empty for a root volume without a label.
    static std::string volumeName(const std::string& path);
};

} // namespace kelvarin
