#pragma once

#include "FileSystemPrimitives/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

namespace kelvarin {

// Opens the folder at an absolute path (O_PATH) without following a symbolic link anywhere on
// the way, the last folder included: a link fails with ELOOP, something that is not a folder
// with ENOTDIR. What acts through the descriptor then acts on that very folder, whatever is
// swapped into the path afterwards.
UniqueFd openFolderWithoutLinks(const std::string& path);

// The call that sets times, as utimensat(2) does; a stand-in lets the fallback below be reached.
using SetTimes = int (*)(int, const char*, const timespec*, int);

// Sets the access and modification times of the folder held by `folder`, which may be O_PATH:
// through the descriptor itself, or through its /proc link where the kernel refuses an empty
// path (EINVAL). False, with errno set, when neither works.
bool setFolderTimes(int folder, const timespec times[2], SetTimes setTimes = ::utimensat);

} // namespace kelvarin
