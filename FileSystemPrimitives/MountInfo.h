#pragma once

#include "FileSystemPrimitives/UniqueFd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one reader of the kernel's mount table (/proc/self/mountinfo); every mount lookup of the
// program goes through it.
namespace kelvarin::MountInfo {

// One line of the table, its path fields unescaped.
struct Mount {
    std::uint64_t device = 0; // makedev(major, minor)
    std::string root;         // the folder of the file system mounted here; "/" when it is mounted whole
    std::string mountPoint;
    std::string fileSystemType;
    std::string source;
    std::string superOptions; // the file system's own options, escapes kept: a value may hold a comma
    friend bool operator==(const Mount&, const Mount&) = default;
};

// The lines of a table in order, lines that do not parse left out.
std::vector<Mount> parse(std::string_view table);

// This process's mounts; none when the table cannot be read.
std::vector<Mount> readOwn();

// This process's table opened for watching: poll it for POLLPRI, which the kernel raises when a
// mount comes or goes; reading it to its end again arms the next wake.
UniqueFd openOwn();
// The table behind a descriptor `openOwn` gave, read again from its start; none when that fails.
std::optional<std::vector<Mount>> readAgain(int table);

// Whether a mount at `mountPoint` lies at `path` or anywhere below it, compared by whole path
// components. Both are absolute paths without links, as the table writes them.
bool isAtOrBelow(std::string_view mountPoint, std::string_view path);

// The first mount of `mounts` at or below `path`, by the rule above; none when there is none.
const Mount* firstAtOrBelow(const std::vector<Mount>& mounts, std::string_view path);

// A path field with its escapes decoded: mountinfo writes space, tab, newline and backslash as a
// backslash and three octal digits. Any other backslash stands for itself.
std::string unescapeField(std::string_view field);

} // namespace kelvarin::MountInfo
