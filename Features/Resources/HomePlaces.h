#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

struct TrashFolder;
struct XdgBases;

// The folders of a home that this desktop counts as app data, downloads, the Trash and the user's
// own folders, relative to the home folder, so they apply to a home seen inside another disk's scan
// as well. Qt-free: engines of the sections read it on their workers.
struct HomePlaces {
    // "Library" and the XDG configuration, data, state and cache folders, ~/.var/app and ~/snap.
    std::vector<std::string> library{"Library"};
    // Every top-level folder of the home whose name starts with "." holds app data as well.
    bool dotFoldersAreLibrary = true;
    // "Downloads", and the XDG download folder when it lies elsewhere inside the home.
    std::vector<std::string> downloads{"Downloads"};
    // The user's Trash folders on every disk, absolute (`<mount>/.Trash-$uid`, `<mount>/.Trash/$uid`):
    // the Trash has its own page, so they are never entered, like the home Trash.
    std::vector<std::string> trashFolders;
    // The home Trash, $XDG_DATA_HOME/Trash, when it lies inside the home.
    std::vector<std::string> homeTrash{".local/share/Trash"};
    // The desktop's user folders (user-dirs.dirs, any language) that lie inside the home.
    std::vector<std::string> userFolders;

    // The places for the given XDG bases and download folder (absolute, or none) of a home, the
    // Trash folders the Trash page reads (their files/ folders) and the user folders (absolute).
    static HomePlaces make(const XdgBases& bases, std::string_view liveHome,
                           const std::optional<std::string>& downloadFolder,
                           const std::vector<TrashFolder>& trash = {},
                           const std::map<std::string, std::string>& userFolders = {});
    // The places of the running user: the XDG base folders as the environment sets them, the
    // folders of user-dirs.dirs and the mounted disks' Trash folders. Reads files and the mount
    // table: never on the main thread.
    static HomePlaces current(std::string_view liveHome);

    friend bool operator==(const HomePlaces&, const HomePlaces&) = default;
};

} // namespace kelvarin
