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
// so does a zombie (its descriptors are no longer the user's to list, and it holds none). A
// process the kernel lets the user inspect nothing of is not the user's own: one that refuses
// any step of its read adds only what was read before, when a fresh look finds it another's
// (undumpable or of another user since it was listed) or its current folder refused too.
std::optional<OpenFileSnapshot> read();
// The same over another process table, for the processes whose /proc entry `uid` owns.
std::optional<OpenFileSnapshot> read(const std::filesystem::path& processTable, uid_t uid);

// Whether a /proc/<pid>/stat line is that of a process that has ended and waits only to be
// reaped (a zombie, or one being removed) with no thread of it still running: it holds nothing.
// A zombie leader whose other threads still run is not: they hold its files.
bool hasEnded(std::string_view stat);

// The canonical form of a path: its realpath, or the path unchanged when it cannot be resolved
// (it may be gone, or be a deleted file a process still holds).
std::string canonicalPath(std::string_view path);

} // namespace kelvarin::OpenFiles
