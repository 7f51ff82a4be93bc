#pragma once

#include "Features/Explorer/ExplorerOrder.h"
#include "StorageEngine/FolderListing.h"
#include "StorageEngine/ScanTree.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelvarin {

// The live listing of one open folder, as the outline merges it with the folder's nodes.
struct ExplorerListing {
    std::vector<FolderListing::Entry> entries;
    // The entries' name collation keys, made with the listing off the main thread; empty when not
    // made (then they are made when the listing is sorted).
    std::vector<std::string> nameKeys;

    friend bool operator==(const ExplorerListing&, const ExplorerListing&) = default;
};

// The part of a scan tree the Explorer shows: the subtree at `root`, whose children are the top
// rows. The root itself is never a row.
struct ExplorerTree {
    ScanTree tree;
    NodeID root;

    // Sorted child lists reused between rebuilds, for one tree and one order.
    struct SortCache {
        std::optional<ExplorerOrder> order;
        std::unordered_map<NodeID, std::vector<NodeID>> children;
        // The merged order of folders shown with their live listing.
        std::unordered_map<NodeID, std::vector<ListedSource>> merged;

        void clear(std::optional<ExplorerOrder> newOrder = std::nullopt) {
            order = newOrder;
            children.clear();
            merged.clear();
        }
    };

    // From `root` down to the node, both included; empty when the node is not under `root` or is
    // no node of the tree.
    std::vector<NodeID> pathFromRoot(NodeID node) const;

    // The sort keys of a folder's children under a key: the costly part of a sort (one collation
    // key per name), which a caller may make on a worker.
    std::vector<ExplorerOrder::SortKey<NodeID>> childKeys(NodeID folder, ExplorerOrder::Key key) const;
    // The folder's children in order, from the cache or sorted now and stored in it.
    const std::vector<NodeID>& sortedChildren(NodeID folder, const ExplorerOrder& order,
                                              SortCache& cache) const;
    // The ids of keys in order: a wide folder's sort, which a caller may run on a worker.
    static std::vector<NodeID> sortedIDs(std::vector<ExplorerOrder::SortKey<NodeID>> keys,
                                         const ExplorerOrder& order);
    static std::vector<ListedSource> sortedIDs(std::vector<ExplorerOrder::SortKey<ListedSource>> keys,
                                               const ExplorerOrder& order);
    // Stores a list sorted elsewhere (sortedIDs, on a worker) in the cache.
    static void storeSorted(NodeID folder, std::vector<NodeID> ids, const ExplorerOrder& order,
                            SortCache& cache);
    // Nodes of the tree in order (search hits), without the cache.
    std::vector<NodeID> sorted(const std::vector<NodeID>& nodes, const ExplorerOrder& order) const;

    // Whether the folder has a small-file aggregate child, so a live listing can stand for it.
    bool holdsAggregate(NodeID folder) const;
    // The keys of a folder shown with its live listing: its children but the aggregate, and the
    // listed entries that are neither folders nor named (as bytes) like one of those children.
    std::vector<ExplorerOrder::SortKey<ListedSource>>
    mergedKeys(NodeID folder, const ExplorerListing& listing, ExplorerOrder::Key key) const;
    const std::vector<ListedSource>& mergedOrder(NodeID folder, const ExplorerListing& listing,
                                                 const ExplorerOrder& order, SortCache& cache) const;
    static void storeMerged(NodeID folder, std::vector<ListedSource> ids, const ExplorerOrder& order,
                            SortCache& cache);
};

} // namespace kelvarin
