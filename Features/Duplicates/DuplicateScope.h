#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The home folder the duplicate search and its keeper rule work against. Besides the six folders
// written by name, the desktop may name its own user folders ("Videos", localized names); each
// such folder stands for one of the six.
struct DuplicateHome {
    // The six search folders, always in this order.
    static constexpr std::array<std::string_view, 6> folderNames = {"Documents", "Desktop", "Downloads",
                                                                    "Pictures",  "Movies",  "Music"};

    std::string path;
    // Absolute folders, each beside the index of the search folder it stands for.
    std::vector<std::pair<std::string, std::size_t>> userFolders;

    // The home with the desktop's user folders as "user-dirs.dirs" names them for `desktopHome`,
    // the running user's home, moved under `path` when `path` is that home seen from another root.
    // Only folders inside `desktopHome` that differ from the written names are kept.
    static DuplicateHome make(std::string path, const std::map<std::string, std::string>& desktopFolders,
                              std::string_view desktopHome);

    // The user folders that differ from the written names: the search's extra roots.
    std::vector<std::string> extraRoots() const;
    // Which of the six folders the path lies in (its written name first, then the desktop's).
    std::optional<std::size_t> folderIndex(std::string_view path) const;

    friend bool operator==(const DuplicateHome&, const DuplicateHome&) = default;
};

// Which folders the duplicate search walks and which it skips.
namespace DuplicateScope {

struct Scope {
    std::vector<std::string> roots;
    std::set<std::string> skipped;
    friend bool operator==(const Scope&, const Scope&) = default;
};

// The six folders under `home` (given without a trailing "/"), then `extra` as given; skipped:
// the music and TV libraries of the media players, spelled exactly under `home`.
Scope make(const std::string& home, const std::vector<std::string>& extra);

} // namespace DuplicateScope

} // namespace kelvarin
