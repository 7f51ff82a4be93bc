/*
 * Tells with a single lstat whether an item is cloud-only.
 */
#include "FileSystemPrimitives/ItemFlags.h"

#include <sys/stat.h>

#include <string>

namespace kelvarin::ItemFlags {

std::optional<bool> isDataless(std::string_view path) {
    // lstat would stop at an embedded NUL and examine a shorter path.
    if (path.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::string terminated(path);
    struct stat facts {};
    if (::lstat(terminated.c_str(), &facts) != 0)
        return std::nullopt;
    return false;
}

} // namespace kelvarin::ItemFlags
