/*
 * Turns the contents of folders in a scan tree into ordered lists of ids. Sorting works on keys
 * that pair a sort value and a name collation key with an id, and the ids are then taken out in
 * order. sortedChildren and mergedOrder do this on the spot and keep the list in a SortCache; a
 * caller can instead pass childKeys or mergedKeys through sortedIDs and hand the result to
 * storeSorted or storeMerged. One order must be used for all the steps of such a chain.
 */
#include "Features/Explorer/ExplorerTree.h"

#include "Rules/NameCollation.h"

#include <algorithm>
#include <unordered_set>

namespace kelvarin {

namespace {

template <class ID>
std::vector<ID> idsOf(std::vector<ExplorerOrder::SortKey<ID>>& keys, const ExplorerOrder& order) {
    order.sort(keys);
    std::vector<ID> ids;
    ids.reserve(keys.size());
    for (const auto& key : keys)
        ids.push_back(key.id);
    return ids;
}

// Keys sorted for another order must not land in the cache of this one.
bool cacheTakes(const ExplorerOrder& order, ExplorerTree::SortCache& cache) {
    // A cache without an order adopts this one, starting with both maps empty.
    if (!cache.order)
        cache.clear(order);
    return *cache.order == order;
}

// The folder's list from the cache's map, or its keys made and sorted now and stored there.
template <class ID, class MakeKeys>
const std::vector<ID>&
cachedOrSorted(std::unordered_map<NodeID, std::vector<ID>> ExplorerTree::SortCache::*lists, NodeID folder,
               const ExplorerOrder& order, ExplorerTree::SortCache& cache, MakeKeys makeKeys) {
    if (const auto found = (cache.*lists).find(folder); found != (cache.*lists).end())
        return found->second;
    auto keys = makeKeys();
    // The store methods drop a list made for another order, but here the cache itself switches:
    // both maps are emptied and the new order is recorded.
    if (!cacheTakes(order, cache))
        cache.clear(order);
    // The returned reference points into the map. Adding other folders leaves it valid, but
    // clearing the cache ends it, and storing this folder again changes the list it shows.
    return (cache.*lists)[folder] = idsOf(keys, order);
}

} // namespace

std::vector<NodeID> ExplorerTree::pathFromRoot(NodeID node) const {
    // An id from a view or another tree may name no node here at all.
    if (node.fragment() >= tree.fragments().size() ||
        node.index() >= tree.fragment(node.fragment()).nodeCount())
        return {};
    std::vector<NodeID> path{node};
    NodeID current = node;
    while (current != root) {
        const auto parent = tree.parent(current);
        // The top of the tree was reached without meeting root, so the node lies outside the shown
        // subtree. When node is root itself the loop does not run and the path is just root.
        if (!parent)
            return {};
        current = *parent;
        path.push_back(current);
    }
    std::ranges::reverse(path);
    return path;
}

std::vector<ExplorerOrder::SortKey<NodeID>> ExplorerTree::childKeys(NodeID folder,
                                                                    ExplorerOrder::Key key) const {
    std::vector<ExplorerOrder::SortKey<NodeID>> keys;
    const NodeChildren children = tree.children(folder);
    keys.reserve(children.size());
    for (const NodeID child : children)
        keys.push_back(
            {ExplorerOrder::sortValue(key, tree, child), NameCollation::key(tree.nameBytes(child)), child});
    return keys;
}

const std::vector<NodeID>& ExplorerTree::sortedChildren(NodeID folder, const ExplorerOrder& order,
                                                        SortCache& cache) const {
    return cachedOrSorted(&SortCache::children, folder, order, cache,
                          [&] { return childKeys(folder, order.key); });
}

// The keys are taken by value because the sort reorders them in place; the tree and the cache are
// not touched.
std::vector<NodeID> ExplorerTree::sortedIDs(std::vector<ExplorerOrder::SortKey<NodeID>> keys,
                                            const ExplorerOrder& order) {
    return idsOf(keys, order);
}

std::vector<ListedSource> ExplorerTree::sortedIDs(std::vector<ExplorerOrder::SortKey<ListedSource>> keys,
                                                  const ExplorerOrder& order) {
    return idsOf(keys, order);
}

void ExplorerTree::storeSorted(NodeID folder, std::vector<NodeID> ids, const ExplorerOrder& order,
                               SortCache& cache) {
    // A list that arrives after the cache moved to another order is dropped. For example, a list
    // sorted by size is not stored once the cache holds lists sorted by name.
    if (cacheTakes(order, cache))
        cache.children[folder] = std::move(ids);
}

std::vector<NodeID> ExplorerTree::sorted(const std::vector<NodeID>& nodes, const ExplorerOrder& order) const {
    std::vector<ExplorerOrder::SortKey<NodeID>> keys;
    keys.reserve(nodes.size());
    for (const NodeID node : nodes)
        keys.push_back({ExplorerOrder::sortValue(order.key, tree, node),
                        NameCollation::key(tree.nameBytes(node)), node});
    return idsOf(keys, order);
}

bool ExplorerTree::holdsAggregate(NodeID folder) const {
    return std::ranges::any_of(tree.children(folder), [this](NodeID child) {
        return tree.flags(child).contains(NodeFlags::aggregate);
    });
}

std::vector<ExplorerOrder::SortKey<ListedSource>>
ExplorerTree::mergedKeys(NodeID folder, const ExplorerListing& listing, ExplorerOrder::Key key) const {
    std::vector<ExplorerOrder::SortKey<ListedSource>> keys;
    // The set holds views, not copies, so the name bytes must stay in place until the listing has
    // been checked against them.
    std::unordered_set<std::string_view> nodeNames;
    for (const NodeID child : tree.children(folder)) {
        if (tree.flags(child).contains(NodeFlags::aggregate))
            continue;
        // The aggregate is skipped before this point, so its name cannot hide a listed file of the
        // same name.
        nodeNames.insert(tree.nameBytes(child));
        keys.push_back({ExplorerOrder::sortValue(key, tree, child), NameCollation::key(tree.nameBytes(child)),
                        ListedSource::node(child)});
    }
    // Ready keys are matched to entries by index, so they are used only when the counts agree;
    // with 3 entries and no keys, each key is made below.
    const bool keysMade = listing.nameKeys.size() == listing.entries.size();
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        const FolderListing::Entry& entry = listing.entries[i];
        // The tree has the folders as nodes, and a file it already holds is shown once, as its node.
        if (entry.kind == NodeKind::directory || nodeNames.contains(entry.rawName))
            continue;
        // The id is the entry's index in listing.entries, so it has meaning only with this
        // listing. With a node a.txt and the entries a.txt, folder sub and b.txt, only b.txt is
        // added, as index 2.
        keys.push_back({ExplorerOrder::sortValue(key, entry),
                        keysMade ? listing.nameKeys[i] : NameCollation::key(entry.rawName),
                        ListedSource::entry(static_cast<std::uint32_t>(i))});
    }
    return keys;
}

// The cached list is found by folder, not by listing, and its entry indices belong to the listing
// it was made from. A changed listing therefore needs the folder's merged list replaced or cleared
// first.
const std::vector<ListedSource>& ExplorerTree::mergedOrder(NodeID folder, const ExplorerListing& listing,
                                                           const ExplorerOrder& order,
                                                           SortCache& cache) const {
    return cachedOrSorted(&SortCache::merged, folder, order, cache,
                          [&] { return mergedKeys(folder, listing, order.key); });
}

void ExplorerTree::storeMerged(NodeID folder, std::vector<ListedSource> ids, const ExplorerOrder& order,
                               SortCache& cache) {
    if (cacheTakes(order, cache))
        cache.merged[folder] = std::move(ids);
}

} // namespace kelvarin
