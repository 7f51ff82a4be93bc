#pragma once

#include "FileSystemPrimitives/TrashEnvironment.h"
#include "Persistence/FileIdentity.h"
#include "Persistence/HistoryItem.h"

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
    // The place in the Trash of an item whose move the history has not confirmed (a row still
    // pending): its recorded place, when its copy lies there; else the entry at the top of one of
    // its Trash folders with the identity's volume and file number, whatever its name. Where the
    // disk numbers each name on its own no file number tells the copy: only the recorded place,
    // where what the program wrote ties it to the row (TrashCopyTie). A copy renamed there is not
    // taken: its new name would become the row's place, which no info of the program's ties to it.
    std::optional<std::string> findInTrash(const HistoryItem& item) const;
    // The same for a move known by its identity alone, with no row to tie a copy to: where the disk
    // numbers each name on its own, none.
    std::optional<std::string> findInTrash(const FileIdentity& identity, const std::string& originalPath,
                                           const std::optional<std::string>& recordedPlace = {}) const;
    // True only when the item lies directly in one of the user's Trash folders of its volume: the
    // path is absolute, has no "." or ".." part and its folder, opened without following a link,
    // is one of those Trash folders. Putting back and deleting for good both ask this.
    bool isInTrash(const std::string& trashPath) const;
    // Something is at the path; a link counts even when it dangles.
    static bool itemExists(const std::string& path);
    // Whether the disk holding `path` (never followed) may give each name of a file a number of its
    // own, which then also changes with a move or a new mount (FUSE without `use_ino`): a file number
    // read there tells nothing lasting about which file it is. For a path directly in a Trash folder
    // that a scope holds (SystemTrash::HeldFolders), that folder's answer, read once for all its items.
    static bool numbersEachName(const std::string& path);
    // The same for an item's place in the Trash, where the scope finds the Trash folder holding it
    // when it does not hold it yet.
    static bool numbersEachName(const std::string& trashPath, const TrashEnvironment& environment);
    // Whether `found`, read at `path`, is the item whose identity was `recorded`: the same identity,
    // or, where the disk numbers each name on its own, the same volume, size and date, which stay
    // true there, under whatever file number. That is no proof in the Trash, where a copy with its
    // times kept looks the same: there TrashCopyTie tells.
    static bool isRecordedItem(const FileIdentity& recorded, const FileIdentity& found,
                               const std::string& path);
    // The same file as recorded: the same volume and file number, changed or not, or where the disk
    // numbers each name on its own (a number a new mount gives again), what stays true there.
    static bool isRecordedFile(const FileIdentity& recorded, const FileIdentity& found,
                               const std::string& path);

private:
    // The entry at the top of one of the Trash folders for `originalPath` with the identity's
    // volume and file number, where the disk keeps file numbers.
    std::optional<std::string> byFileNumber(const FileIdentity& identity,
                                            const std::string& originalPath) const;
};

} // namespace kelvarin
