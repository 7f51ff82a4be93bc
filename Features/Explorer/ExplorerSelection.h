#pragma once

#include "StorageEngine/NodeID.h"

#include <cstdint>
#include <optional>
#include <unordered_set>

namespace kelvarin {

class ScanTree;
struct ExplorerPickPolicy;

// The checked nodes of the shown tree; none lies inside another.
struct ExplorerSelection {
    std::unordered_set<NodeID> checked;

    // Checking takes only an available node outside every checked folder, and absorbs the checked
    // nodes inside it; unchecking always works. True when the selection changed.
    bool setChecked(bool isChecked, NodeID node, const ExplorerPickPolicy& policy);
    // The checked bytes, stopping at the largest Int64 rather than wrapping negative.
    std::int64_t bytes(const ScanTree& tree) const;
    // The nearest checked folder above the node.
    std::optional<NodeID> checkedAncestor(NodeID node, const ScanTree& tree) const;

    friend bool operator==(const ExplorerSelection&, const ExplorerSelection&) = default;
};

} // namespace kelvarin
