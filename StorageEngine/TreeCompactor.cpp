/*
 * Decides when a tree grown by updates is worth rebuilding, and rebuilds it by copying the
 * reachable nodes breadth first into fresh fragments 0 to n, n being the concurrency. The root
 * goes to fragment 0 and its descendants fill fragment 1 and up. Each child range is copied as one
 * unbroken run, since a parent knows its children only by start and count. The input is left
 * untouched, so it can be returned as it is when the fragments run out.
 */
#include "StorageEngine/TreeCompactor.h"


#include <algorithm>
#include <deque>
#include <unordered_map>

namespace kelvarin::TreeCompactor {

bool shouldCompact(const ScanResult& result) {
    // The scan makes fragments 0 to n; later ones count as appended by updates. With a concurrency
    // of 4, fragment 5 is the first appended one.
    const auto n = static_cast<std::size_t>(result.configuration.concurrency());
    const auto& fragments = result.tree.fragments();
    double baseNodes = 0;
    double appended = 0;
    for (std::size_t k = 0; k < fragments.size(); ++k) {
        (k <= n ? baseNodes : appended) += fragments[k].nodeCount();
    }
    const double dead = static_cast<double>(result.tree.deadNodeCount);
    const double live = static_cast<double>(result.tree.nodeCount()) - dead;
    // Both limits are strict: for 1000 base nodes, 501 appended ones trigger a rebuild and 500 do
    // not; for 800 live nodes, 201 dead ones do and 200 do not.
    return baseNodes * 0.5 < appended || live * 0.25 < dead;
}

ScanResult compactHere(const ScanResult& result) {
    const ScanTree& old = result.tree;
    const auto n = static_cast<std::uint32_t>(result.configuration.concurrency());
    std::vector<TreeFragment> fresh;
    for (std::uint32_t k = 0; k <= n; ++k)
        fresh.emplace_back(static_cast<std::int32_t>(k));

    const TreeFragment& rootSource = old.fragment(old.root.fragment());
    const NodeID newRoot = fresh[0].copyNode(old.root.index(), rootSource, NodeID::none());
    if (n >= 1) {
        std::size_t nameBytes = 0;
        for (const TreeFragment& f : old.fragments())
            nameBytes += f.names.size();
        // One less for the root, which is already in fragment 0. The name bytes include those of
        // dead nodes, so they are an upper estimate.
        const auto live = std::max<std::int64_t>(old.liveNodeCount() - 1, 0);
        fresh[1].reserve(static_cast<std::size_t>(std::min<std::int64_t>(live, TreeFragment::maxNodes)),
                         nameBytes);
    }

    // Maps the first child of each moved range, old id to new, for ranges the hard-link index
    // refers to.
    std::unordered_map<NodeID, NodeID> sites;
    std::deque<std::pair<NodeID, NodeID>> queue{{old.root, newRoot}};
    std::uint32_t current = 1;
    while (!queue.empty()) {
        const auto [oldNode, newNode] = queue.front();
        queue.pop_front();
        const NodeChildren children = old.children(oldNode);
        const auto c = static_cast<std::uint32_t>(children.count);
        if (c == 0)
            continue;
        // A child range never straddles two fragments.
        if (current > n)
            return result;
        // Added in 64 bits so the sum cannot wrap. A range that does not fit moves whole to the
        // next fragment, leaving the rest of this one unused.
        if (static_cast<std::uint64_t>(fresh[current].nodeCount()) + c > TreeFragment::maxNodes) {
            if (++current > n)
                return result;
        }
        TreeFragment& target = fresh[current];
        // Taken before the copies, which append one after another, so it names the first child.
        const NodeID start = NodeID::make(current, target.nodeCount());
        const TreeFragment& source = old.fragment(children.start.fragment());
        for (const NodeID child : children) {
            const NodeID copy = target.copyNode(child.index(), source, newNode);
            // Childless nodes have no range to move and stay out of the queue.
            if (source.childCount[child.index()] > 0)
                queue.emplace_back(child, copy);
        }
        // The parent may sit in an earlier fragment than its children, as the root does. Its copy
        // was appended with an empty range, filled in here.
        TreeFragment& parentFragment = fresh[newNode.fragment()];
        parentFragment.childStart[newNode.index()] = start;
        parentFragment.childCount[newNode.index()] = c;
        if (result.hardLinks && result.hardLinks->hasSite(children.start))
            sites.emplace(children.start, start);
    }

    ScanResult compacted = result;
    compacted.tree = ScanTree(old.rootPath, newRoot, std::move(fresh), 0);
    if (result.hardLinks) {
        // An index with no sightings stays empty; one with a site that was not reached is dropped.
        compacted.hardLinks = result.hardLinks->sites.empty() ? std::optional<HardLinkIndex>(HardLinkIndex())
                                                              : result.hardLinks->remapped(sites);
    }
    return compacted;
}

ScanResult compact(const ScanResult& result, ScanConfiguration::Priority priority) {
    ScanResult compacted;
    // Joined at once, so the captured references stay valid and `compacted` is complete before it
    // is returned.
    startThread("StorageEngine.compact", threadPriority(priority), [&] { compacted = compactHere(result); }).join();
    return compacted;
}

} // namespace kelvarin::TreeCompactor
