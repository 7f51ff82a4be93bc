#pragma once

#include "FileSystemPrimitives/DirectoryEntry.h"
#include "FileSystemPrimitives/DirectoryReadError.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

// A folder of the walk that could not be opened or listed.
struct FolderWalkFailure {
    std::string folder;
    DirectoryReadError error;
};

// Lists the folder `root` and, depth first, every folder below it that `onEntry` answers true
// for (it is given each entry, its name and its path). Each folder is opened through its parent's
// held descriptor, never by its path, so a tree of any depth costs one open per folder. The walk
// ends, with no failure, once `keepGoing` answers false; it is asked before each folder and
// between the batches of one.
using FolderWalkEntry =
    std::function<bool(const DirectoryEntry&, std::string_view name, const std::string& path)>;
std::optional<FolderWalkFailure> walkFolders(const std::string& root, const std::function<bool()>& keepGoing,
                                             const FolderWalkEntry& onEntry);

} // namespace kelvarin
