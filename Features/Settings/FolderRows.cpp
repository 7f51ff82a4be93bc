#include "Features/Settings/FolderRows.h"

namespace kelvarin::FolderRows {

std::string abbreviateHome(std::string_view path, std::string_view home) {
    while (home.size() > 1 && home.back() == '/')
        home.remove_suffix(1);
    if (home.empty() || home == "/" || !path.starts_with(home))
        return std::string(path);
    const std::string_view rest = path.substr(home.size());
    if (!rest.empty() && rest.front() != '/')
        return std::string(path);
    return "~" + std::string(rest);
}

std::string lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    if (path == "/")
        return "/";
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::vector<FolderRow> rows(const std::vector<std::string>& paths, std::string_view home) {
    std::vector<FolderRow> result;
    result.reserve(paths.size());
    for (const std::string& path : paths)
        result.push_back({.path = path, .title = lastComponent(path), .detail = abbreviateHome(path, home)});
    return result;
}

} // namespace kelvarin::FolderRows
