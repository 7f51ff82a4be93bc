#pragma once

#include <string>
#include <string_view>

// The pieces of a path text, taken apart as bytes: no normalisation, no file-system access. The
// one place that splits paths at their slashes.
namespace kelvarin {

// A path without its leading and trailing "/": the form event paths relative to a mount take.
constexpr std::string_view trimSlashes(std::string_view path) {
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

// A path without its trailing "/"; the root stays "/".
constexpr std::string_view withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

// What follows the last "/" of a path, taken as it is; the whole path when it has none.
constexpr std::string_view lastComponent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The name of the item a path names: its last component once trailing "/" are dropped. The root
// has none ("").
constexpr std::string_view nameOf(std::string_view path) {
    return lastComponent(withoutTrailingSlashes(path));
}

// The name, or "/" for the root: the title a list shows for a folder.
constexpr std::string_view shownName(std::string_view path) {
    path = withoutTrailingSlashes(path);
    return path == "/" ? path : lastComponent(path);
}

// The folder that holds the item a path names, trailing "/" dropped first: "/a/b" gives "/a",
// "/a" and "/" give "/", a path without a "/" gives "".
constexpr std::string_view parentOf(std::string_view path) {
    path = withoutTrailingSlashes(path);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

// The text before the last "/" and after it, exactly; `folder` is empty and `hasFolder` false
// when the path has no "/".
struct PathSplit {
    std::string_view folder;
    std::string_view name;
    bool hasFolder = false;
};
constexpr PathSplit splitAtLastSlash(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {.folder = {}, .name = path, .hasFolder = false};
    return {.folder = path.substr(0, slash), .name = path.substr(slash + 1), .hasFolder = true};
}

// `name` inside `folder`, with one "/" between them; just the name when the folder is empty.
inline std::string joinPath(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (!folder.empty() && folder.back() != '/')
        path.push_back('/');
    path.append(name);
    return path;
}

// Whether `path` lies within `folder`: the folder is "/" or empty, the path equals it, or the path
// continues it after a "/". Compares bytes, without normalisation (/UsersX is not within /Users).
constexpr bool pathLiesWithin(std::string_view path, std::string_view folder) {
    if (folder.empty() || folder == "/")
        return true;
    if (!path.starts_with(folder))
        return false;
    return path.size() == folder.size() || path[folder.size()] == '/';
}

// Within the folder and not the folder itself.
constexpr bool pathLiesBelow(std::string_view path, std::string_view folder) {
    return path != folder && pathLiesWithin(path, folder);
}

// The path without the extension of its name; a leading dot is part of the name and a trailing
// dot ends no extension: "/a/b.tar.gz" gives "/a/b.tar", "/a/.profile" and "/a/b." stay.
std::string withoutExtension(std::string_view path);

// The path with the home folder written "~" when it is the home folder or lies below it ("~",
// "~/Documents"); any other path, and every path when the home is empty or the root, as it is.
std::string abbreviateHome(std::string_view path, std::string_view home);

} // namespace kelvarin
