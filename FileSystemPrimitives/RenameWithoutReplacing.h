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
// system, which may number each name of a file on its own, the old name's own number unchanged
// and the same device, type, rights, owner, size and modification time on both names, with the
// link count risen by one on both. Every look asks the file system itself, not the kernel's cache.
//
// On success the file has the new name only; whatever another program put at the old name
// meanwhile keeps it. On failure the new name is taken away again while the old name is proven to
// hold the same file, else left as the file's last name: EBUSY when what was linked is not proven
// to be the file first seen there (it was replaced, or the file system keeps too little to tell);
// any other errno is the system's, and where a removal itself fails both names may stay. A name is
// removed only after a rename to its `retiringName` and a check there that it still is a second
// name of the file kept: a file another program renames onto the name meanwhile is not removed but
// given its name back without replacing anything (or, where that was taken again, kept under the
// retiring name). Only where the retiring name is taken or cannot be renamed to is the name looked
// at once more right before its removal instead, which leaves the moment between the two open. A
// stop (a kill) between the steps leaves the one file under at most two names: the old and the new
// one, or the new one and the old one's `retiringName`.
std::expected<void, int> linkThenUnlink(int fromFolder, const char* from, int toFolder, const char* to);

// The hidden name in the same folder that the name `name` (a path, or a name in a folder) passes
// through right before the fall-back removes it; the same for the same name every time.
std::string retiringName(std::string_view name);

} // namespace kelvarin
