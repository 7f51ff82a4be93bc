#include "Features/Duplicates/DuplicateScope.h"

namespace kelvarin {
namespace {

// "user-dirs.dirs" keys of the roles that stand for the search folders.
constexpr std::pair<std::string_view, std::size_t> desktopRoles[] = {
    {"DOCUMENTS", 0}, {"DESKTOP", 1}, {"DOWNLOAD", 2}, {"PICTURES", 3}, {"VIDEOS", 4}, {"MUSIC", 5},
};

constexpr std::string_view skippedFolders[] = {"Music/Music", "Music/iTunes", "Movies/TV"};

bool startsWithFolder(std::string_view path, std::string_view folder) {
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

} // namespace

DuplicateHome DuplicateHome::make(std::string path, const std::map<std::string, std::string>& desktopFolders,
                                  std::string_view desktopHome) {
    DuplicateHome home{std::move(path), {}};
    if (desktopHome.empty() || desktopHome == "/")
        return home;
    for (const auto& [role, index] : desktopRoles) {
        const auto found = desktopFolders.find(std::string(role));
        if (found == desktopFolders.end())
            continue;
        std::string_view given = found->second;
        while (given.size() > 1 && given.back() == '/')
            given.remove_suffix(1);
        // The home itself is how a disabled folder reads: never a root.
        if (!startsWithFolder(given, desktopHome))
            continue;
        std::string folder = home.path + std::string(given.substr(desktopHome.size()));
        if (folder == home.path + "/" + std::string(folderNames[index]))
            continue;
        home.userFolders.emplace_back(std::move(folder), index);
    }
    return home;
}

std::vector<std::string> DuplicateHome::extraRoots() const {
    std::vector<std::string> roots;
    for (const auto& folder : userFolders)
        roots.push_back(folder.first);
    return roots;
}

std::optional<std::size_t> DuplicateHome::folderIndex(std::string_view file) const {
    for (std::size_t i = 0; i < folderNames.size(); ++i) {
        if (file.size() > path.size() + 1 && file.starts_with(path) && file[path.size()] == '/' &&
            startsWithFolder(file.substr(path.size() + 1), folderNames[i]))
            return i;
    }
    for (const auto& [folder, index] : userFolders) {
        if (startsWithFolder(file, folder))
            return index;
    }
    return std::nullopt;
}

namespace DuplicateScope {

Scope make(const std::string& home, const std::vector<std::string>& extra) {
    Scope scope;
    for (const auto name : DuplicateHome::folderNames)
        scope.roots.push_back(home + "/" + std::string(name));
    scope.roots.insert(scope.roots.end(), extra.begin(), extra.end());
    for (const auto folder : skippedFolders)
        scope.skipped.insert(home + "/" + std::string(folder));
    return scope;
}

} // namespace DuplicateScope

} // namespace kelvarin
