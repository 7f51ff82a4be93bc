/*
 * Keeps the rule and folder names that tell which folders get opened, and shortens a path's parent
 * folder for display. The name tests are linear searches over small fixed tables and match
 * exactly, case included.
 */
#include "Features/Overview/ConsumerRanking.h"
#include "FileSystemPrimitives/PathComponents.h"

#include <array>

namespace kelvarin {

namespace {

template <std::size_t N> bool holds(const std::array<std::string_view, N>& names, std::string_view value) {
    for (const std::string_view name : names) {
        if (name == value)
            return true;
    }
    return false;
}

constexpr std::array<std::string_view, 7> kContainerRules{
    "applications.folders",      "documents.user-folders", "media.user-folders",    "developer.projects",
    "developer.project-folders", "appdata.user-library",   "appdata.shared-library"};
constexpr std::array<std::string_view, 2> kLibraryRules{"appdata.user-library", "appdata.shared-library"};
constexpr std::array<std::string_view, 7> kLibraryFolders{
    "Application Support", "Containers",       "Group Containers", "Caches",
    "Daemon Containers",   "Mobile Documents", "CloudStorage"};

} // namespace

namespace ConsumerNames {
bool isContainerRule(std::string_view ruleID) {
    return holds(kContainerRules, ruleID);
}
bool isLibraryRule(std::string_view ruleID) {
    return holds(kLibraryRules, ruleID);
}
bool isLibraryFolder(std::string_view name) {
    return holds(kLibraryFolders, name);
}
} // namespace ConsumerNames

// The home folder is tried first, so a folder that can be abbreviated never reaches the root
// cases. Otherwise the scanned root is cut off the front: with root "/Volumes/Disk", the parent
// "/Volumes/Disk/Films" gives "/Films".
std::string consumerLocation(std::string_view path, std::string_view home, std::string_view root) {
    const std::string_view parent = parentOf(path);
    if (std::string shown = abbreviateHome(parent, home); shown != parent)
        return shown;
    // Must come before the cut below: removing the one character of "/" would turn "/Films" into
    // "Films".
    if (root == "/")
        return std::string(parent);
    if (parent == root)
        return "/";
    if (pathLiesBelow(parent, root))
        return std::string(parent.substr(root.size()));
    return std::string(parent);
}

} // namespace kelvarin
