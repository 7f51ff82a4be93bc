#pragma once

#include "FileSystemPrimitives/UniqueFd.h"
#include "StorageEngine/NodeID.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kelvarin {

// One folder waiting to be listed.
struct DirectoryJob {
    NodeID node;
    // The folder's full path bytes, without a terminating NUL.
    std::string path;
    std::int32_t depth = 0;
    // The preview entry this listing's bytes and files are added to.
    std::int32_t slot = 0;
    // Whether that entry stands for this very folder (false when counted into an ancestor's).
    bool ownsSlot = false;
    // The parent folder, still open, shared by its subfolders' jobs: the folder is opened by its
    // name in it rather than by a walk of its full path. None for the root or past the budget.
    std::shared_ptr<const UniqueFd> parent;

    friend bool operator==(const DirectoryJob&, const DirectoryJob&) = default;
};

} // namespace kelvarin
