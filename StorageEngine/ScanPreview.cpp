/*
 * Builds a snapshot's child ranges in one pass over the parent positions.
 */
#include "StorageEngine/ScanPreview.h"

namespace kelvarin {

ScanPreview::ScanPreview(std::vector<Node> nodes_) : nodes(std::move(nodes_)), childRanges(nodes.size()) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i].parent)
            continue;
        Range& range = childRanges[static_cast<std::size_t>(*nodes[i].parent)];
        const auto index = static_cast<std::int64_t>(i);
        if (range.empty())
            range.lowerBound = index;
        // One range must cover all siblings, so they have to be adjacent: children at 3, 4 and 5
        // give 3 up to 6.
        range.upperBound = index + 1;
    }
}

const ScanPreview& ScanPreview::empty() {
    static const ScanPreview preview;
    return preview;
}

} // namespace kelvarin
