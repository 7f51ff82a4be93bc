#pragma once

#include "FileSystemPrimitives/UniqueFd.h"

#include <string>

namespace kelvarin {

// Opens the folder at an absolute path (O_PATH) without following a symbolic link anywhere on
// the way, the last folder included: a link fails with ELOOP, something that is not a folder
// with ENOTDIR. What acts through the descriptor then acts on that very folder, whatever is
// swapped into the path afterwards.
UniqueFd openFolderWithoutLinks(const std::string& path);

} // namespace kelvarin
