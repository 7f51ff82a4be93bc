#pragma once

#include "StorageEngine/NodeID.h"
#include "StorageEngine/ScanStamp.h"
#include "StorageEngine/ScanTree.h"

#include <optional>

namespace kelvarin {

// A node id kept beyond the moment it was read, with the stamp of the result it came from.
struct NodeReference {
    ScanStamp stamp;
    NodeID node;

    // The node, only while `current` is still the stamp it was taken under and the node is
    // stored and live in `tree`; a stale id is never read as a live node.
    std::optional<NodeID> resolve(const ScanStamp& current, const ScanTree& tree) const;

    friend bool operator==(const NodeReference&, const NodeReference&) = default;
};

} // namespace kelvarin
