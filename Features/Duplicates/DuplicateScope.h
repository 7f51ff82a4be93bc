#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The home folder the duplicate search and its keeper rule work against, with the six folders it
// searches: the desktop's user folders as "user-dirs.dirs" names them (localized names included).
struct DuplicateHome {
    // The six roles, always in this order, by the names Linux gives their folders when the desktop
    // names none.
    static constexpr std::array<std::string_view, 6> folderNames = {"Documents", "Desktop", "Downloads",
                                                                    "Pictures",  "Videos",  "Music"};
    // The "user-dirs.dirs" key of each role, in the same order.
    static constexpr std::array<std::string_view, 6> folderKeys = {"DOCUMENTS", "DESKTOP", "DOWNLOAD",
                                                                   "PICTURES",  "VIDEOS",  "MUSIC"};
    static constexpr std::size_t desktop = 1, downloads = 2, videos = 4, music = 5;

    std::string path;
    // The folders searched, each beside the index of the role it stands for, in role order.
    std::vector<std::pair<std::string, std::size_t>> folders;

    // The home with the folders "user-dirs.dirs" names for `desktopHome`, the running user's home,
    // moved under `path` when `path` is that home seen from another root. A role the file leaves
    // out, writes as the home itself (how a disabled folder reads) or places outside the home is not
    // searched. Without the file (`desktopFolders` empty), or for another user's home, the six
    // Linux names under `path` are.
    static DuplicateHome make(std::string path, const std::map<std::string, std::string>& desktopFolders,
                              std::string_view desktopHome);

    // The folders searched, in role order.
    std::vector<std::string> roots() const;
    // Which role's folder the path lies in.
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

// The home's folders as the roots; skipped: the music and TV libraries of the media players inside
// its music and videos folders ("Music", "iTunes"; "TV").
Scope make(const DuplicateHome& home);

} // namespace DuplicateScope

} // namespace kelvarin
