#pragma once

#include <string_view>

namespace kelvarin {

// Whether `path` lies within `folder`: the folder is "/" or empty, the path equals it, or the path
// continues it after a "/". Compares bytes, without normalisation (/UsersX is not within /Users).
constexpr bool pathLiesWithin(std::string_view path, std::string_view folder) {
    if (folder.empty() || folder == "/")
        return true;
    if (!path.starts_with(folder))
        return false;
    return path.size() == folder.size() || path[folder.size()] == '/';
}

} // namespace kelvarin
