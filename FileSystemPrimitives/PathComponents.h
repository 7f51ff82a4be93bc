#pragma once

#include <string>
#include <string_view>

namespace kelvarin {

// A path without its leading and trailing "/": the form event paths relative to a mount take.
constexpr std::string_view trimSlashes(std::string_view path) {
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

// What follows the last "/" of a path; the whole path when it has none.
constexpr std::string_view lastComponent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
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

} // namespace kelvarin
