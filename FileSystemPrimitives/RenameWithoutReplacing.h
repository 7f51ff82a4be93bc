#pragma once

#include <expected>

namespace kelvarin {

// Gives `from` (relative to the folder `fromFolder`, or AT_FDCWD) the name `to` (relative to
// `toFolder`) and never replaces what already has that name: fails with EEXIST instead. Where the
// file system refuses exclusive renames (NFS, 9p and many FUSE file systems answer EINVAL), a hard
// link under the new name followed by the removal of the old one keeps the same promise; a folder
// cannot be linked, so one fails there with the refusal's EINVAL. The error is an errno.
std::expected<void, int> renameWithoutReplacing(int fromFolder, const char* from, int toFolder,
                                                const char* to);

// The fall-back on its own: link, then unlink the old name only while it is still the same file.
std::expected<void, int> linkThenUnlink(int fromFolder, const char* from, int toFolder, const char* to);

} // namespace kelvarin
