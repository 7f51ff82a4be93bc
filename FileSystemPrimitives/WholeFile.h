#pragma once

#include <optional>
#include <string>

namespace kelvarin::WholeFile {

// The whole content of `name` (relative to the folder descriptor `folder`, or AT_FDCWD), read
// through a close-on-exec descriptor without following a final link: a stream's descriptor would
// leak into programs started meanwhile. None when it cannot be opened or a read fails.
std::optional<std::string> read(int folder, const char* name);

} // namespace kelvarin::WholeFile
