#pragma once

#include "FileSystemPrimitives/ExclusiveMoveError.h"
#include "FileSystemPrimitives/FileManagerError.h"
#include "FileSystemPrimitives/ThreadScope.h"
#include "FileSystemPrimitives/TrashEnvironment.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Moving items to the freedesktop.org Trash and back. The desktop's file manager sees and
// restores the same items, because each one gets its info/NAME.trashinfo beside files/NAME.
namespace kelvarin::SystemTrash {

// Whether the item found through its held folder is the one the caller examined before.
using ItemCheck = std::function<bool(const struct stat&)>;

inline constexpr const char* notInTrash = "The item is not directly in a Trash folder of this user.";
// A move takes every mount inside a folder along, and whoever empties the Trash then deletes the
// mounted disk's files: an item with a mount at or below it is refused with this message.
inline constexpr const char* mountedInside = "A disk is mounted inside it.";
// A folder that a mount reached while it moved and that could not go back (its old name was taken
// meanwhile): it stays in the Trash with its trash info, at the place last given to `Reserve`.
inline constexpr const char* mountedInsideInTrash =
    "A disk is mounted inside it, and it stayed in the Trash.";
// Where the file system takes no exclusive renames (NFS, 9p and many FUSE file systems) a file moves
// by a link under its new name and the removal of the old one, a folder by a rename over an empty
// folder made for it (moveFolderWithoutReplacing); one for which the disk refuses that folder stays
// with this text, and one for which it cannot be made for a reason of its own (a full disk, no
// right to write there) with the system's text for that reason.
inline constexpr const char* folderNeedsExclusiveRename =
    "This disk cannot move a folder without the risk of replacing another.";

// While a scope lives, this thread keeps the Trash folders it finds and checks for moves into and
// out of the Trash open, and the folders items move from and to, each opened without following a
// link, and moves the items of one short stretch through them: each item is still examined on its
// own through its held folder, and each held Trash folder's owner and rights are read again through
// its descriptor for every item. A held files/ or info/ that is no longer the one of that name in
// its Trash (renamed away, or replaced) is opened again before an item moves into it. A held Trash
// folder that is no longer the one at its path is let go with every Trash held for its volume, and
// the Trash there is found and checked again before the item moves. A Trash made meanwhile is
// looked for again. A scope opened inside another shares the outer one's folders.
struct HeldState;
using HeldFolders = ThreadScope<HeldState>;

// Moves the item itself (a link stays a link) into the Trash of its volume by rename only, and
// returns where it landed. The trash info is written first and removed again if the move fails.
std::expected<std::filesystem::path, FileManagerError> moveToTrash(const std::filesystem::path& item);
std::expected<std::filesystem::path, FileManagerError> moveToTrash(const std::filesystem::path& item,
                                                                   const TrashEnvironment& environment);
// An item with a mount at or below it, in the environment's listing or in the mount table as it is
// right before the rename, is refused (`mountedInside`); one that a mount reached while it moved
// is moved back and refused the same way, or, when its old name was taken meanwhile, stays in the
// Trash and fails with `mountedInsideInTrash`. The table comes from the thread's `MountWatch` when
// a scope holds one, else it is read for the move; a table that cannot be read refuses the item.
// A file's table is read again only on the kernel's word of a mount; a folder's right before and
// right after its rename, since renaming a folder that holds a mount into it brings no such word.
// A trash info names an item of the home as the environment's `namedHome` spells the home.
// As above, and refuses an item that `isChecked` does not recognise. The folders on the item's way
// are opened without following a link, and right before the rename the item is examined again
// through its held folder: another device, file number, size, type, modification or change time
// than when it was first examined refuses it.
std::expected<std::filesystem::path, FileManagerError> moveToTrash(const std::filesystem::path& item,
                                                                   const TrashEnvironment& environment,
                                                                   const ItemCheck& isChecked);

// Called with an item's place in the Trash (files/NAME) and the zone its info's date is written in
// (trashInfoZone) before its info is written there; false stops the move with nothing written.
using Reserve = std::function<bool(const std::filesystem::path& place, long infoZone)>;
std::expected<std::filesystem::path, FileManagerError> moveToTrash(const std::filesystem::path& item,
                                                                   const TrashEnvironment& environment,
                                                                   const ItemCheck& isChecked,
                                                                   const Reserve& reserve);
// The place the item would take in the Trash it goes to first, as things stand: the first numbered
// name free in files/ and info/ and not among `taken`. None when that Trash does not exist yet, or
// the first names are all taken; the move then finds its own.
std::optional<std::filesystem::path> freePlace(const std::filesystem::path& item,
                                               const TrashEnvironment& environment,
                                               const std::set<std::string>& taken);

// Renames without ever replacing what is at the destination and without crossing volumes (where
// the file system refuses exclusive renames, a file is linked and unlinked and a folder renamed
// over an empty folder made for it, failing with `folderNeedsExclusiveRename` where the disk
// refuses that folder, and with the mkdir's own error where it speaks for itself). When the source
// lay in a Trash, its trash info is removed after the move. Both folders are opened without
// following a link anywhere on the way (a link fails with ELOOP) and the source is examined and
// renamed through its folder's descriptor.
std::expected<void, ExclusiveMoveError> moveExclusively(const std::string& source,
                                                        const std::string& destination);
std::expected<void, ExclusiveMoveError> moveExclusively(const std::string& source,
                                                        const std::string& destination,
                                                        const TrashEnvironment& environment);

// Puts an item back from a Trash: `trashedItem` must lie directly in a files/ folder of one of
// this user's Trash folders, and it is renamed through that folder as opened from its Trash,
// never through the path given; anything else fails with `notInTrash` and moves nothing. An item
// that `isChecked` does not recognise is notFound. Its trash info is removed after the move.
// A destination that is the item itself under a second name (a put back stopped between the link
// and the unlink of a move without exclusive renames) finishes the put back: the Trash name goes.
std::expected<void, ExclusiveMoveError> moveOutOfTrash(const std::string& trashedItem,
                                                       const std::string& destination,
                                                       const TrashEnvironment& environment,
                                                       const ItemCheck& isChecked);

// The Trash folder (its files/ folder) that items at `onVolume` go to first, if it exists already.
std::optional<std::filesystem::path> trashFolder(const std::filesystem::path& onVolume,
                                                 const TrashEnvironment& environment);
// Every existing Trash folder (files/) of this user for items at `onVolume`: the home Trash when it
// is on that volume, then $topdir/.Trash/$uid, then $topdir/.Trash-$uid. Items of another
// Trash client, and our older ones, may lie in any of them.
std::vector<std::filesystem::path> trashFolders(const std::filesystem::path& onVolume,
                                                const TrashEnvironment& environment);
// One existing Trash folder (files/) of this user for items on a volume, and whether it passes the
// checks the mover makes before it puts anything there: the user's own real folder on that volume
// that nobody else may write into, and for the shared kind under a real, sticky `.Trash`.
struct CheckedTrashFolder {
    enum class Kind { home, shared, own };
    Kind kind = Kind::home;
    std::filesystem::path path; // the files/ folder
    bool passes = false;
    friend bool operator==(const CheckedTrashFolder&, const CheckedTrashFolder&) = default;
};
// Every Trash folder of this user that exists for items at `onVolume`, in the order of
// `trashFolders`, with its verdict; a folder that fails is never written into nor deleted from.
std::vector<CheckedTrashFolder> checkedTrashFolders(const std::filesystem::path& onVolume,
                                                    const TrashEnvironment& environment);
// The Trash folder itself (the one holding files/ and info/) that items at `onVolume` go to first,
// chosen and checked as a move chooses it, and made when missing where `make` asks: none inside
// while it is missing and not made, an error (with the system's errno) when it cannot be had.
struct FirstTrash {
    UniqueFd folder;
    std::filesystem::path path;
};
std::expected<std::optional<FirstTrash>, FileManagerError>
firstTrash(const std::filesystem::path& onVolume, const TrashEnvironment& environment, bool make);
// True when the item lies directly in one of those files/ folders of this user.
bool isDirectlyInTrash(const std::filesystem::path& item, const TrashEnvironment& environment);
// Whether the disk of the Trash whose files/ folder holds `trashedItem` directly may give each name
// of a file a number of its own (mayNumberEachName): the same for every item of that folder, so
// while a scope holds the Trash it is read once, through the held folder. None outside a scope, and
// for an item not directly in a files/ folder of this user; without an environment, also for a
// folder the scope does not hold yet.
std::optional<bool> heldNumbersEachName(std::string_view trashedItem, const TrashEnvironment& environment);
std::optional<bool> heldNumbersEachName(std::string_view trashedItem);

// Where a stop between the link and the unlink of a move without exclusive renames left one file
// under two names, `trashedItem` (directly in a files/ folder of this user) and `otherName`:
// removes the Trash name, then its trash info, while both names still are the one file numbered
// `inode` (not a folder), each looked at afresh right before through its folder opened without
// following a link. Where the disk numbers each name on its own (FUSE), the names' own numbers
// differ and `inode` may be neither's: one file is the same device, type, rights, owner, size and
// modification time on both names and a link count of two at least that both show alike. False
// when they are not one file, and nothing is removed; an errno when they are but the Trash name
// could not be removed.
std::expected<bool, int> dropSecondName(const std::filesystem::path& trashedItem,
                                        const std::filesystem::path& otherName, std::uint64_t inode,
                                        const TrashEnvironment& environment);

// A stop after a move without exclusive renames gave a name its hidden `retiringName` but before
// it removed it leaves the file under that hidden name as well. Removes the hidden name that
// `trashedItem` (directly in a files/ folder of this user) passed through under the `RetiringMark`
// `mark` the move was made with, while it and `otherName` are one file as above, then, with the
// Trash name no longer there, its trash info. Only a marked name can be ours: an empty mark
// removes nothing. False when they are not one file, and nothing is removed; an errno when they
// are but the hidden name stays.
std::expected<bool, int> dropRetiredTrashName(const std::filesystem::path& trashedItem,
                                              const std::filesystem::path& otherName, std::uint64_t inode,
                                              std::string_view mark, const TrashEnvironment& environment);
// The same for the hidden name `otherName` passed through in its own folder, while it is one
// file with `trashedItem`, which keeps its trash info.
std::expected<bool, int> dropRetiredName(const std::filesystem::path& otherName,
                                         const std::filesystem::path& trashedItem, std::uint64_t inode,
                                         std::string_view mark, const TrashEnvironment& environment);

// Removes the trash info of an item that lies in a Trash's files/ folder. False when the item is
// not in a Trash of this user or has no trash info.
bool removeTrashInfo(const std::filesystem::path& trashedItem, const TrashEnvironment& environment);

// Removes the trash info of an item of a Trash's files/ folder that is no longer there: what a stop
// between the two steps of a move, a put back or a removal for good leaves behind. False when the
// item is there, or is not in a Trash of this user, or has no trash info.
bool removeOrphanInfo(const std::filesystem::path& trashedItem, const TrashEnvironment& environment);

// The Path= value of a trash info: every byte but the unreserved URL characters and '/' as %XX.
std::string encodeTrashInfoPath(std::string_view path);
// A whole trash info file for `path` trashed at `deletionTime` (local time, as the format asks).
std::string trashInfoText(std::string_view path, std::time_t deletionTime);
// The same with the date in the zone `zone` seconds east of UTC, which the format does not write:
// trashInfoText(path, t, trashInfoZone(t)) is trashInfoText(path, t).
std::string trashInfoText(std::string_view path, std::time_t deletionTime, long zone);
// The zone of local time at `moment`, in seconds east of UTC: the one a trash info's date written
// then is in.
long trashInfoZone(std::time_t moment);
// The reader of what trashInfoText writes: the moments `t` for which trashInfoText(path, t) is
// `text` byte for byte, read in the zone's local time as it is now (two in the hour a clock change
// repeats). None for any other text, another client's spelling of the same facts included.
std::vector<std::time_t> trashInfoTimes(std::string_view text, std::string_view path);
// The moment `t` for which trashInfoText(path, t, zone) is `text` byte for byte, whatever the
// local zone is now; none for any other text.
std::optional<std::time_t> trashInfoTime(std::string_view text, std::string_view path, long zone);
// The Path= a move of the item at `original` into the Trash whose files/ folder holds `trashedItem`
// writes, spelt as that move spells it (see moveToTrash). None when `trashedItem` is not directly in
// a files/ folder of this user.
std::optional<std::string> trashInfoPathFor(const std::filesystem::path& original,
                                            const std::filesystem::path& trashedItem,
                                            const TrashEnvironment& environment);
// The trash info of `trashedItem` (directly in a files/ folder of this user, there or not), read
// through that Trash's info/ folder while it is the user's own: a regular file of at most 64 KiB,
// never through a link. None when it is missing or any of that fails.
std::optional<std::string> readTrashInfo(const std::filesystem::path& trashedItem,
                                         const TrashEnvironment& environment);

} // namespace kelvarin::SystemTrash

extern template class kelvarin::ThreadScope<kelvarin::SystemTrash::HeldState>;
