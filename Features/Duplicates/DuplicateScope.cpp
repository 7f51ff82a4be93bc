#include "Features/Duplicates/DuplicateScope.h"

#include "FileSystemPrimitives/PathNormalisation.h"

namespace kelvarin {
namespace {

// The media players' libraries, by the role of the folder they sit in.
constexpr std::pair<std::size_t, std::string_view> skippedFolders[] = {
    {DuplicateHome::music, "Music"}, {DuplicateHome::music, "iTunes"}, {DuplicateHome::videos, "TV"}};

bool startsWithFolder(std::string_view path, std::string_view folder) {
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

} // namespace

DuplicateHome DuplicateHome::make(std::string path, const std::map<std::string, std::string>& desktopFolders,
                                  std::string_view desktopHome) {
    DuplicateHome home{std::move(path), {}};
    if (desktopFolders.empty() || desktopHome.empty() || desktopHome == "/") {
        for (std::size_t index = 0; index < folderNames.size(); ++index)
            home.folders.emplace_back(home.path + "/" + std::string(folderNames[index]), index);
        return home;
    }
    for (std::size_t index = 0; index < folderKeys.size(); ++index) {
        const auto found = desktopFolders.find(std::string(folderKeys[index]));
        if (found == desktopFolders.end())
            continue;
        // The plain path ("a//b/./c/" is "a/b/c"), as the scan spells the folder and Review compares
        // it; ".." could climb out of the home, so a folder written with it is not searched.
        const std::string given = normalizedPath(found->second);
        if (given.find("/../") != std::string::npos || given.ends_with("/.."))
            continue;
        // The home itself is how a disabled folder reads: never a root.
        if (!startsWithFolder(given, desktopHome))
            continue;
        home.folders.emplace_back(home.path + given.substr(desktopHome.size()), index);
    }
    return home;
}

std::vector<std::string> DuplicateHome::roots() const {
    std::vector<std::string> roots;
    for (const auto& folder : folders)
        roots.push_back(folder.first);
    return roots;
}

std::optional<std::size_t> DuplicateHome::folderIndex(std::string_view file) const {
    for (const auto& [folder, index] : folders) {
        if (startsWithFolder(file, folder))
            return index;
    }
    return std::nullopt;
}

namespace DuplicateScope {

Scope make(const DuplicateHome& home) {
    Scope scope;
    scope.roots = home.roots();
    for (const auto& [folder, index] : home.folders)
        for (const auto& [role, name] : skippedFolders)
            if (role == index)
                scope.skipped.insert(folder + "/" + std::string(name));
    return scope;
}

} // namespace DuplicateScope

} // namespace kelvarin
