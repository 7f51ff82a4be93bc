#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin::WholeFile {

// Whether a final symbolic link is followed: only where links are the file's usual form (Flatpak
// exports its desktop entries as links), and then still to a regular file alone.
enum class FinalLink { refused, followed };

// What `read` takes at most: far above any file it serves (dpkg's status, a process's maps).
inline constexpr std::size_t defaultLimit = 64 * 1024 * 1024;

// The whole content of the regular file `name` (relative to the folder descriptor `folder`, or
// AT_FDCWD), of at most `limit` bytes. The one reader of files others can write: it never follows
// a final link, never waits (a FIFO in the file's place opens without a writer and is refused, as
// is a device), never reads past `limit` (a file of /proc, which tells no size, is cut off there
// and refused), and reads through a close-on-exec descriptor, which a program started meanwhile
// does not inherit. None when any of that fails.
std::optional<std::string> readRegular(int folder, const char* name, std::size_t limit,
                                       FinalLink link = FinalLink::refused);
// The same with `defaultLimit`.
std::optional<std::string> read(int folder, const char* name);

// Everything from the open descriptor `fd` to its end, for a reader that checked the file itself:
// EFBIG past `limit` bytes (the size a file tells is only a hint, it may grow while it is read),
// else the failed read's errno.
std::expected<std::string, int> readToEnd(int fd, std::size_t limit);

// Writes all of `bytes` to the open descriptor `fd`, through short writes and interruptions; false
// when a write fails or writes nothing, errno telling why.
bool writeAll(int fd, std::string_view bytes);

} // namespace kelvarin::WholeFile
