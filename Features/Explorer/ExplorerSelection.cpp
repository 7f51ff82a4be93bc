/*
 * Changes and sums a set of checked tree nodes. setChecked refuses a node under a checked folder
 * and drops the checked nodes beneath a newly checked one, so bytes can add up sizes without
 * adding both a folder and something inside it.
 */
#include "Features/Explorer/ExplorerSelection.h"

#include "Features/Explorer/ExplorerPickPolicy.h"
#include "StorageEngine/SaturatingAdd.h"
#include "StorageEngine/ScanTree.h"

namespace kelvarin {

namespace {

bool liesInside(const ScanTree& tree, NodeID node, NodeID folder) {
    // The climb starts at the parent, so a node does not count as lying inside itself.
    for (auto parent = tree.parent(node); parent; parent = tree.parent(*parent)) {
        if (*parent == folder)
            return true;
    }
    return false;
}

} // namespace

bool ExplorerSelection::setChecked(bool isChecked, NodeID node, const ExplorerPickPolicy& policy) {
    if (!isChecked)
        return checked.erase(node) > 0;
    if (checked.contains(node) || policy.isDisconnected || policy.otherDisk ||
        checkedAncestor(node, policy.tree) || policy.status(node).kind != ExplorerItemStatus::Case::available)
        return false;
    // With x and y checked inside a, checking a erases both and leaves a alone.
    std::erase_if(checked, [&](NodeID other) { return liesInside(policy.tree, other, node); });
    checked.insert(node);
    return true;
}

std::int64_t ExplorerSelection::bytes(const ScanTree& tree) const {
    std::int64_t sum = 0;
    for (const NodeID node : checked)
        sum = saturatingAdd(sum, tree.allocatedSize(node));
    return sum;
}

std::optional<NodeID> ExplorerSelection::checkedAncestor(NodeID node, const ScanTree& tree) const {
    for (auto parent = tree.parent(node); parent; parent = tree.parent(*parent)) {
        if (checked.contains(*parent))
            return *parent;
    }
    return std::nullopt;
}

} // namespace kelvarin
