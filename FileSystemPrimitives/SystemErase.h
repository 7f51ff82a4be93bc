#pragma once

#include "FileSystemPrimitives/FileManagerError.h"
#include "FileSystemPrimitives/TrashEnvironment.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

struct stat;

// Removing items for good.
namespace kelvarin::SystemErase {

// Removes the item, a folder with everything in it. Links are removed, never followed, and the
// walk stays on the item's own file system: a folder with another file system mounted anywhere
// inside is refused whole (`mountedInside`) before anything is touched, and one mounted meanwhile
// stops the walk at it. An item in a Trash loses its trash info too.
inline constexpr const char* mountedInside = "Another file system is mounted inside the item.";

std::expected<void, FileManagerError> removeItem(const std::filesystem::path& item);
std::expected<void, FileManagerError> removeItem(const std::filesystem::path& item,
                                                 const TrashEnvironment& environment);

// As above for `name` inside the held folder `parent`, and only while `isExpected` recognises what
// that name holds, examined through the folder without following a link; anything else is
// refused with EEXIST and nothing is removed. `item` is its path, for its trash info.
std::expected<void, FileManagerError> removeItemIn(int parent, const std::string& name,
                                                   const std::function<bool(const struct stat&)>& isExpected,
                                                   const std::filesystem::path& item,
                                                   const TrashEnvironment& environment);

} // namespace kelvarin::SystemErase
