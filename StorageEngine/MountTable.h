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

    // A volume's name: its file-system label when it has one, else the last component of its mount
    // point; empty for a root volume without a label.
    static std::string volumeName(const std::string& path);
};

} // namespace kelvarin
