#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace kelvarin {

// Gives `from` (relative to the folder `fromFolder`, or AT_FDCWD) the name `to` (relative to
// `toFolder`) and never replaces what already has that name: fails with EEXIST instead. Where the
// file system refuses exclusive renames (NFS, 9p and many FUSE file systems answer EINVAL), the
// fall-back below keeps that promise for anything but a folder, which cannot be linked: one fails
// there with the refusal's EINVAL. The error is an errno.
std::expected<void, int> renameWithoutReplacing(int fromFolder, const char* from, int toFolder,
                                                const char* to);

// The fall-back on its own: a hard link under the new name, then the old name goes, only once it is
// proven to name the file that was linked. Proof is the same device and file number; on a FUSE file
// system, which may number each name of a file on its own, the same device, type, owner, size and
// modification time with the link count risen by one on both names.
//
// Every way out leaves the file under one name. On success it has the new name only (whatever
// another program put at the old name meanwhile keeps it). On failure the new name is gone again
// unless it is all that is left of the file: EBUSY when the name made is not proven to be the file
// first seen there (it was replaced, or the file system keeps too little to tell); any other errno
// is the system's. A name is removed only after it has been renamed to `retiringName` and proven
// there to be a second name of the file kept; what proves not to be is given its name back. A stop
// (a kill) between the steps leaves at most two names of the one file: the old and the new name,
// or the new name and the old one's `retiringName`.
std::expected<void, int> linkThenUnlink(int fromFolder, const char* from, int toFolder, const char* to);

// The hidden name in the same folder that the name `name` (a path, or a name in a folder) passes
// through right before the fall-back removes it; the same for the same name every time.
std::string retiringName(std::string_view name);

} // namespace kelvarin
