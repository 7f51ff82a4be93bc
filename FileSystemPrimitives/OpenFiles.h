#pragma once

#include "FileSystemPrimitives/OpenFileSnapshot.h"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// What the user's running processes hold: current folders, executables, mapped files, files
// open on descriptors and bound unix-domain sockets, read from /proc.
namespace kelvarin::OpenFiles {

// All paths held by the processes of the running user. None when the process table or one of
// the user's processes cannot be read; a process that ends while it is read adds nothing, and
// so does one the kernel lets the user inspect nothing of (it is not the user's own).
std::optional<OpenFileSnapshot> read();
// The same over another process table, for the processes whose /proc entry `uid` owns.
std::optional<OpenFileSnapshot> read(const std::filesystem::path& processTable, uid_t uid);

// The canonical form of a path: its realpath, or the path unchanged when it cannot be resolved
// (it may be gone, or be a deleted file a process still holds).
std::string canonicalPath(std::string_view path);

} // namespace kelvarin::OpenFiles
