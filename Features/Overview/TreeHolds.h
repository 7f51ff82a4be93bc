#pragma once

#include "StorageEngine/NodeID.h"
#include "StorageEngine/ScanTree.h"

namespace kelvarin {

// Whether a node lies within the tree's storage. Until the city of a new result is installed, its
// districts and labels name nodes of the tree it replaced, which the new tree may not hold at all.
inline bool treeHolds(const ScanTree& tree, NodeID node) {
    return node.fragment() < tree.fragments().size() &&
           node.index() < tree.fragment(node.fragment()).nodeCount();
}

} // namespace kelvarin
