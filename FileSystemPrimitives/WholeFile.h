#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kelvarin::WholeFile {

// The whole content of `name` (relative to the folder descriptor `folder`, or AT_FDCWD), read
// through a close-on-exec descriptor without following a final link: a stream's descriptor would
// leak into programs started meanwhile. None when it cannot be opened or a read fails.
std::optional<std::string> read(int folder, const char* name);
// The same for a regular file of at most `limit` bytes only: a pipe or a device in its place would
// never end, or never answer.
std::optional<std::string> readRegular(int folder, const char* name, std::size_t limit);

} // namespace kelvarin::WholeFile
