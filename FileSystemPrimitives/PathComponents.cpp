/*
 * Both functions slice the path text at positions found with the header's helpers and return a new
 * string, the whole path when nothing applies.
 */
#include "FileSystemPrimitives/PathComponents.h"

namespace kelvarin {

std::string withoutExtension(std::string_view path) {
    const PathSplit split = splitAtLastSlash(path);
    const std::size_t nameStart = split.hasFolder ? split.folder.size() + 1 : 0;
    const std::size_t dot = path.rfind('.');
    // "/a.b/c" has its last dot at 2 and its name at 5, so a folder's dot ends nothing.
    if (dot == std::string_view::npos || dot <= nameStart || dot + 1 == path.size())
        return std::string(path);
    return std::string(path.substr(0, dot));
}

std::string abbreviateHome(std::string_view path, std::string_view home) {
    home = withoutTrailingSlashes(home);
    if (home.empty() || home == "/" || !pathLiesWithin(path, home))
        return std::string(path);
    return "~" + std::string(path.substr(home.size()));
}

} // namespace kelvarin
