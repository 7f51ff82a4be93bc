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

// "~" replaces the home folder only when the path is the home folder or goes on below it, so a
// home of "/home/al" leaves "/home/alice2/x" as it is. An empty or root home abbreviates nothing.
std::string abbreviateHome(std::string_view path, std::string_view home);

// The last non-empty component; "/" for the root.
std::string lastComponent(std::string_view path);

std::vector<FolderRow> rows(const std::vector<std::string>& paths, std::string_view home);

} // namespace FolderRows

} // namespace kelvarin
