#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// One row of a folder list: the exact stored path, its last component as the title and the path
// with the home folder written "~" as the detail.
struct FolderRow {
    std::string path;
    std::string title;
    std::string detail;
    friend bool operator==(const FolderRow&, const FolderRow&) = default;
};

namespace FolderRows {

std::vector<FolderRow> rows(const std::vector<std::string>& paths, std::string_view home);

} // namespace FolderRows

} // namespace kelvarin
