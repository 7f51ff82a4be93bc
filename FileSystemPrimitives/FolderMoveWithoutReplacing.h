#pragma once

#include "FileSystemPrimitives/TrashEnvironment.h"

#include <sys/stat.h>

#include <expected>
#include <filesystem>

namespace kelvarin {

// The rights of the empty folder a folder move makes at its destination: private, and sticky, which
// no folder a program makes for its own use carries. A stop between its making and the move leaves
// it behind, and settling tells it from a folder of the user's by these rights.
inline constexpr mode_t placeholderMode = S_ISVTX | S_IRWXU;

// Gives the folder `from` (relative to `fromFolder`, or AT_FDCWD) the name `to` (relative to
// `toFolder`) on a file system that refuses exclusive renames, never replacing anything there:
// `to` is made as an empty folder of the program's own (`placeholderMode`) by an exclusive mkdir,
// which fails with EEXIST where the name is taken, and the folder is renamed over it; a rename
// replaces only an empty folder, and fails on one that gained an entry meanwhile. Right before the
// rename the folder must still be the one first seen and the placeholder the one made (same device
// and file number, owner and rights as right after the mkdir) and empty; else nothing moves, with
// EBUSY for a changed folder and EEXIST for a placeholder taken or filled meanwhile. Where the
// placeholder cannot be made the error is the mkdir's for a name taken (EEXIST), a folder missing
// on the way or a disk that takes no writes, else EINVAL, as for the refused rename; EBUSY where
// what the mkdir made cannot be opened as a folder, which then stays. On any other failure the
// placeholder goes again while it is still the one made and empty. Every look asks the file
// system itself. A stop between the steps leaves the folder under its old name beside the empty
// placeholder, or under the new name alone. The one moment left open: a folder another program
// renames onto the placeholder's name between the last look and the rename, itself empty, is
// replaced.
std::expected<void, int> moveFolderWithoutReplacing(int fromFolder, const char* from, int toFolder,
                                                    const char* to);

// renameWithoutReplacing, and where the file system refuses exclusive renames of a folder, the
// move above.
std::expected<void, int> moveWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to);

// Settles a clean of a folder stopped after its placeholder was made in the Trash: removes the
// empty folder at `trashedItem` (directly in a files/ folder of this user) while its trash info,
// written before the placeholder and keeping the name for it, is there. False where there is none
// to remove; an errno where it stays.
std::expected<bool, int> dropTrashPlaceholder(const std::filesystem::path& trashedItem,
                                              const TrashEnvironment& environment);

// Settles a put back of a folder stopped after its placeholder was made at `place`: removes it
// while it is an empty folder of this process's owner with exactly `placeholderMode`, looked at
// right before through its folder opened without following a link. False where there is none to
// remove; an errno where it stays.
std::expected<bool, int> dropLeftPlaceholder(const std::filesystem::path& place);

} // namespace kelvarin
