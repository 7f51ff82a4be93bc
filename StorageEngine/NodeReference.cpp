/*
 * Checks a kept id in a fixed order: the stamp first, then the fragment and index ranges, so that
 * `isLive` is asked only about a stored node.
 */
#include "StorageEngine/NodeReference.h"

namespace kelvarin {

std::optional<NodeID> NodeReference::resolve(const ScanStamp& current, const ScanTree& tree) const {
    if (current != stamp || node.isNone())
        return std::nullopt;
    const auto& fragments = tree.fragments();
    if (node.fragment() >= fragments.size())
        return std::nullopt;
    if (node.index() >= fragments[node.fragment()].nodeCount())
        return std::nullopt;
    if (!tree.isLive(node))
        return std::nullopt;
    return node;
}

} // namespace kelvarin
