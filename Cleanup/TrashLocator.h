#pragma once

#include "FileSystemPrimitives/TrashEnvironment.h"
#include "Persistence/FileIdentity.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

// Where things are: an item's Trash folders, whether a volume is mounted, where a moved item lies
// now. Never fails: every error is nothing, no or an empty listing.
struct TrashLocator {
    std::optional<std::string> trashFolderOverride;             // the Trash folder of every item
    std::function<bool(const std::string&)> mountedOverride;    // alone decides what is mounted
    TrashEnvironment environment = TrashEnvironment::current(); // whose Trash, which mount points

    // The Trash folder (files/) items at `path` go to first, judged by the nearest existing folder.
    std::optional<std::string> trashFolder(const std::string& path) const;
    // Every Trash folder of the user that may hold items from `path`'s volume.
    std::vector<std::string> trashFolders(const std::string& path) const;
    bool isMounted(const std::string& volumeUUID) const;
    // The entry at the top of one of the item's Trash folders with the identity's volume and file
    // number, whatever its name.
    std::optional<std::string> findInTrash(const FileIdentity& identity,
                                           const std::string& originalPath) const;
    // True only when the item lies directly in one of the user's Trash folders of its volume: the
    // path is absolute, has no "." or ".." part and its folder, opened without following a link,
    // is one of those Trash folders. Putting back and deleting for good both ask this.
    bool isInTrash(const std::string& trashPath) const;
    // Something is at the path; a link counts even when it dangles.
    static bool itemExists(const std::string& path);
};

} // namespace kelvarin
