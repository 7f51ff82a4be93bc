#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The mounts of this process as /proc/self/mountinfo lists them.
struct MountTable {
    struct Mount {
        std::uint64_t device = 0; // makedev(major, minor)
        std::string mountPoint;   // unescaped
        std::string fileSystemType;
        std::string source;
        friend bool operator==(const Mount&, const Mount&) = default;
    };

    std::vector<Mount> mounts;

    static MountTable parse(std::string_view mountinfo);
    static MountTable current();

    // The mount that holds `path` on `device`: the longest mount point containing the path.
    std::optional<Mount> mountHolding(std::string_view resolvedPath, std::uint64_t device) const;

    // udev names label links with bytes such as a space written as \x20; this turns them back.
    static std::string decodeLabel(std::string_view linkName);

    // A volume's name: its file-system label when it has one, else the last component of its mount
    // point; empty for a root volume without a label.
    static std::string volumeName(const std::string& path);
};

} // namespace kelvarin
