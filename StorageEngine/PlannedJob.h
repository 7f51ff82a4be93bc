#pragma once

#include "StorageEngine/ChangeSet.h"
#include "StorageEngine/NodeID.h"

#include <cstdint>
#include <string>

namespace kelvarin {

// A folder an update round must look at.
struct PlannedJob {
    NodeID node;
    // Full path bytes, no terminating NUL.
    std::string path;
    ChangeSet::Depth depth = ChangeSet::Depth::shallow;
    // Confirm the folder through its parent's listing before listing it.
    bool probe = false;
    // The folder's child range before this listing.
    NodeID oldStart = NodeID::none();
    std::int64_t oldCount = 0;

    friend bool operator==(const PlannedJob&, const PlannedJob&) = default;
};

} // namespace kelvarin
