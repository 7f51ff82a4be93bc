#pragma once

#include "StorageEngine/DirectoryLink.h"
#include "StorageEngine/NodeChildren.h"
#include "StorageEngine/NodeFlags.h"
#include "StorageEngine/NodeID.h"
#include "StorageEngine/TreeFragment.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The measured tree of a volume or folder, stored as up to 32 fragments. A value: copies share
// the fragments until one copy asks for mutableFragments(), so a finished tree can be handed
// between threads freely and readers never see a change.
class ScanTree {
public:
    ScanTree();
    ScanTree(std::string rootPath, NodeID root, std::vector<TreeFragment> fragments,
             std::int64_t deadNodeCount = 0);

    // The scanned root as the scanner resolved it.
    std::string rootPath;
    NodeID root = NodeID::make(0, 0);
    std::int64_t deadNodeCount = 0;

    const std::vector<TreeFragment>& fragments() const { return *fragments_; }
    const TreeFragment& fragment(std::uint32_t number) const { return (*fragments_)[number]; }
    // Copies the fragments first when another tree value still shares them.
    std::vector<TreeFragment>& mutableFragments();

    NodeFlags flags(NodeID node) const { return fragment(node.fragment()).flags[node.index()]; }
    NodeKind kind(NodeID node) const { return flags(node).kind(); }
    std::optional<NodeID> parent(NodeID node) const;
    NodeChildren children(NodeID node) const;
    std::int64_t allocatedSize(NodeID node) const {
        return fragment(node.fragment()).allocated[node.index()];
    }
    std::int64_t logicalSize(NodeID node) const { return fragment(node.fragment()).logical[node.index()]; }
    std::int64_t itemCount(NodeID node) const { return fragment(node.fragment()).itemCount[node.index()]; }
    std::uint32_t modificationSeconds(NodeID node) const {
        return fragment(node.fragment()).modified[node.index()];
    }
    std::chrono::sys_seconds modificationDate(NodeID node) const;
    // The stored name bytes (the whole root path for the root node).
    std::string_view nameBytes(NodeID node) const {
        return fragment(node.fragment()).nameBytes(node.index());
    }
    // The root path for the root; else the name decoded as UTF-8 with U+FFFD for invalid bytes.
    std::string name(NodeID node) const;
    std::string path(NodeID node) const;
    // The path as exact bytes (names not repaired): what reveals, opens and moves must use.
    std::string rawPath(NodeID node) const;
    bool isLive(NodeID node) const { return node == root || parent(node).has_value(); }

    std::int64_t nodeCount() const;
    std::int64_t liveNodeCount() const { return nodeCount() - deadNodeCount; }
    std::int64_t storageBytes() const;

    // Writes each link's child range into its folder and ORs in its flags.
    static void applyLinks(std::span<const DirectoryLink> links, std::vector<TreeFragment>& fragments);
    // Sums sizes and item counts from every node below `start` into it, adds subtreeIncomplete to
    // unreadable or interrupted nodes and spreads subtreeIncomplete and mayShareBlocks upward.
    // With `countNodes` the visit order reserves room for every stored node, else `capacityHint`.
    static void rollUp(NodeID start, std::vector<TreeFragment>& fragments, std::size_t capacityHint,
                       bool countNodes);

    friend bool operator==(const ScanTree& a, const ScanTree& b);

private:
    std::string joinedPath(NodeID node, bool repairNames) const;

    std::shared_ptr<std::vector<TreeFragment>> fragments_;
};

} // namespace kelvarin
