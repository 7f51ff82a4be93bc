#pragma once

#include "StorageEngine/NodeFlags.h"
#include "StorageEngine/NodeID.h"

#include <cstdint>
#include <string>

namespace kelvarin {

// One folder an update worker lists.
struct ListJob {
    NodeID node;
    std::string path;
    // List the whole subtree, each subfolder becoming a further job.
    bool recursive = false;
    // Index of the planned job this listing answers; -1 for subfolders of a recursive listing.
    std::int32_t planned = -1;
    // The node's mountPoint, firmlink and dataless bits when the round was made.
    NodeFlags nature;

    friend bool operator==(const ListJob&, const ListJob&) = default;
};

} // namespace kelvarin
