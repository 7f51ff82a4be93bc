#pragma once

#include "StorageEngine/NodeID.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

// An immutable snapshot of the live preview: the root and its folders down to depth 2, parents
// always before their children.
struct ScanPreview {
    struct Node {
        // Exact bytes as listed (the root's full path for the root); display text is made later.
        std::string name;
        NodeID node;
        std::optional<std::int64_t> parent;
        std::int64_t depth = 0;
        std::int64_t allocatedBytes = 0;
        std::int64_t files = 0;
        bool isComplete = false;
        bool isUnreadable = false;
        bool isSkipped = false;
        bool containsUnknown = false;
        bool hasFoldedFolders = false;

        friend bool operator==(const Node&, const Node&) = default;
    };
    // Half-open range of positions in `nodes`.
    struct Range {
        std::int64_t lowerBound = 0;
        std::int64_t upperBound = 0;
        std::int64_t size() const { return upperBound - lowerBound; }
        bool empty() const { return upperBound == lowerBound; }
        friend bool operator==(const Range&, const Range&) = default;
    };

    std::vector<Node> nodes;
    std::vector<Range> childRanges;

    ScanPreview() = default;
    // Computes the child ranges from the nodes' parents.
    explicit ScanPreview(std::vector<Node> nodes);

    static const ScanPreview& empty();
    const Node* root() const { return nodes.empty() ? nullptr : &nodes.front(); }
    Range children(std::size_t index) const { return childRanges[index]; }

    friend bool operator==(const ScanPreview&, const ScanPreview&) = default;
};

} // namespace kelvarin
