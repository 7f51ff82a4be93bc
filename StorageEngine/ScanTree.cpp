/*
 * Reads and totals a tree stored as parallel arrays in fragments, where a node id gives the
 * fragment and the index in it. applyLinks() has to run before rollUp(), because rollUp() finds
 * children only through the ranges the links write. Paths go the other way, from a node up its
 * parent ids to the root. Copies share one fragment vector until mutableFragments() detaches it.
 */
#include "StorageEngine/ScanTree.h"

#include "StorageEngine/SaturatingAdd.h"
#include "StorageEngine/Utf8Repair.h"

#include <algorithm>

namespace kelvarin {

ScanTree::ScanTree() : fragments_(std::make_shared<std::vector<TreeFragment>>()) {}

ScanTree::ScanTree(std::string rootPath_, NodeID root_, std::vector<TreeFragment> fragments,
                   std::int64_t deadNodeCount_)
    : rootPath(std::move(rootPath_)), root(root_), deadNodeCount(deadNodeCount_),
      fragments_(std::make_shared<std::vector<TreeFragment>>(std::move(fragments))) {}

std::vector<TreeFragment>& ScanTree::mutableFragments() {
    // Detaching replaces the vector, so references taken earlier through fragments() still show
    // the old, shared one.
    if (fragments_.use_count() > 1)
        fragments_ = std::make_shared<std::vector<TreeFragment>>(*fragments_);
    return *fragments_;
}

std::optional<NodeID> ScanTree::parent(NodeID node) const {
    const NodeID stored = fragment(node.fragment()).parent[node.index()];
    if (stored.isNone())
        return std::nullopt;
    return stored;
}

NodeChildren ScanTree::children(NodeID node) const {
    const TreeFragment& f = fragment(node.fragment());
    return NodeChildren{f.childStart[node.index()], f.childCount[node.index()]};
}

std::chrono::sys_seconds ScanTree::modificationDate(NodeID node) const {
    return std::chrono::sys_seconds(std::chrono::seconds(modificationSeconds(node)));
}

std::string ScanTree::name(NodeID node) const {
    if (node == root)
        return rootPath;
    return repairUtf8(nameBytes(node));
}

std::string ScanTree::path(NodeID node) const {
    return joinedPath(node, true);
}

std::string ScanTree::rawPath(NodeID node) const {
    return joinedPath(node, false);
}

std::string ScanTree::joinedPath(NodeID node, bool repairNames) const {
    if (node == root)
        return rootPath;
    std::vector<std::string_view> names;
    NodeID current = node;
    while (current != root) {
        const TreeFragment& f = fragment(current.fragment());
        const NodeID up = f.parent[current.index()];
        // A dead node's chain ends before the root; the names found so far are still joined to the
        // root path.
        if (up.isNone())
            break;
        // An aggregate stands for many small files and has no name, so its path is that of its
        // folder.
        if (!f.flags[current.index()].contains(NodeFlags::aggregate))
            names.push_back(f.nameBytes(current.index()));
        current = up;
    }
    // A root of "/" is dropped because each name brings its own slash: "usr" gives "/usr", not
    // "//usr".
    std::string result = rootPath == "/" ? std::string() : rootPath;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        result.push_back('/');
        if (repairNames)
            result.append(repairUtf8(*it));
        else
            result.append(*it);
    }
    return result;
}

std::int64_t ScanTree::nodeCount() const {
    std::int64_t total = 0;
    for (const TreeFragment& f : *fragments_)
        total += f.nodeCount();
    return total;
}

std::int64_t ScanTree::storageBytes() const {
    std::int64_t total = 0;
    for (const TreeFragment& f : *fragments_)
        total += f.storageBytes();
    return total;
}

void ScanTree::applyLinks(std::span<const DirectoryLink> links, std::vector<TreeFragment>& fragments) {
    for (const DirectoryLink& link : links) {
        TreeFragment& f = fragments[link.directory.fragment()];
        const std::uint32_t i = link.directory.index();
        f.childStart[i] = link.childStart;
        f.childCount[i] = link.childCount;
        // ORed in, so the kind and marks the folder got when it was appended stay.
        f.flags[i] |= link.flags;
    }
}

void ScanTree::rollUp(NodeID start, std::vector<TreeFragment>& fragments, std::size_t capacityHint,
                      bool countNodes) {
    std::size_t capacity = capacityHint;
    if (countNodes) {
        capacity = 0;
        for (const TreeFragment& f : fragments)
            capacity += f.nodeCount();
    }
    // Pre-order with an explicit stack: deep trees cannot exhaust the thread's stack.
    std::vector<NodeID> order;
    order.reserve(capacity);
    std::vector<NodeID> stack{start};
    while (!stack.empty()) {
        const NodeID node = stack.back();
        stack.pop_back();
        order.push_back(node);
        const TreeFragment& f = fragments[node.fragment()];
        const std::uint32_t count = f.childCount[node.index()];
        const NodeID first = f.childStart[node.index()];
        // Children have consecutive ids. Pushing them last to first makes them pop in order: first
        // 10 and count 3 push 12, 11, 10, and 10 is visited next.
        for (std::uint32_t k = count; k > 0; --k)
            stack.push_back(NodeID{first.raw + k - 1});
    }
    constexpr NodeFlags incomplete = NodeFlags::unreadable | NodeFlags::interrupted;
    constexpr NodeFlags spread = NodeFlags::subtreeIncomplete | NodeFlags::mayShareBlocks;
    // Backwards, each node comes after all its descendants, so its own totals are complete before
    // they go into its parent.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const NodeID node = *it;
        TreeFragment& f = fragments[node.fragment()];
        const std::uint32_t i = node.index();
        // Set before the spread below, so a node's own mark reaches its ancestors up to the start.
        if (f.flags[i].intersects(incomplete))
            f.flags[i] |= NodeFlags::subtreeIncomplete;
        if (node == start)
            continue;
        const NodeID up = f.parent[i];
        TreeFragment& p = fragments[up.fragment()];
        const std::uint32_t j = up.index();
        // Adds to what is stored, so a second run over the same nodes counts twice: a folder at 0
        // with files of 5 and 7 becomes 12, then 24.
        p.allocated[j] = saturatingAdd(p.allocated[j], f.allocated[i]);
        p.logical[j] = saturatingAdd(p.logical[j], f.logical[i]);
        p.itemCount[j] += f.itemCount[i];
        p.flags[j] |= f.flags[i] & spread;
    }
}

bool operator==(const ScanTree& a, const ScanTree& b) {
    // Copies that still share their fragments are equal by pointer, which spares comparing the
    // nodes.
    return a.rootPath == b.rootPath && a.root == b.root && a.deadNodeCount == b.deadNodeCount &&
           (a.fragments_ == b.fragments_ || *a.fragments_ == *b.fragments_);
}

} // namespace kelvarin
