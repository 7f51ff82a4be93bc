#include "Features/Settings/FolderRows.h"

#include "FileSystemPrimitives/PathComponents.h"

namespace kelvarin::FolderRows {

std::vector<FolderRow> rows(const std::vector<std::string>& paths, std::string_view home) {
    std::vector<FolderRow> result;
    result.reserve(paths.size());
    for (const std::string& path : paths)
        result.push_back(
            {.path = path, .title = std::string(shownName(path)), .detail = abbreviateHome(path, home)});
    return result;
}

} // namespace kelvarin::FolderRows
