#pragma once

#include "StorageEngine/NodeFlags.h"
#include "StorageEngine/NodeID.h"

#include <cstdint>

namespace kelvarin {

// What one listing tells about its folder, written into the folder's node after the merge.
struct DirectoryLink {
    NodeID directory;
    NodeID childStart = NodeID::none();
    std::uint32_t childCount = 0;
    // unreadable when the listing failed, interrupted when it was cut short or never run.
    NodeFlags flags;

    friend bool operator==(const DirectoryLink&, const DirectoryLink&) = default;
};

} // namespace kelvarin
