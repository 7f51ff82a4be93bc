/*
 * Turns a scanned tree, the set of open folders and their live listings into the flat,
 * top-to-bottom rows the Explorer shows, and answers arrow keys and row details from them. rebuild
 * starts at the root and appendRows makes the rows, going down into each open folder and taking
 * sorted lists from a cache that belongs to one order. A folder in `waiting` reads its lists from
 * `before` instead: keepShown puts them there and stopWaiting takes them out. Replacing or
 * dropping a listing also discards the merged orders made from it.
 */
#include "Features/Explorer/ExplorerOutline.h"

#include "StorageEngine/Utf8Repair.h"

#include <algorithm>

namespace kelvarin {

namespace {

double shareOf(std::int64_t bytes, std::int64_t parent) {
    // An empty parent would mean a division by zero, so its children get no share.
    if (parent < 1)
        return 0;
    // A live file is measured against the folder's size in the tree, and the two need not agree:
    // 150 of 100 bytes gives 1, not 1.5.
    return std::clamp(static_cast<double>(bytes) / static_cast<double>(parent), 0.0, 1.0);
}

} // namespace

ExplorerRow ExplorerOutline::nodeRow(const ExplorerTree& explorer, NodeID node, std::uint16_t depth,
                                     LargePackage::Cache& packages) const {
    const ScanTree& tree = explorer.tree;
    const NodeFlags flags = tree.flags(node);
    ExplorerRow row{.id = ExplorerRow::ID::ofNode(node), .depth = depth, .flags = flags};
    // The first case that fits wins. An unreadable directory stops here and never reaches the last
    // branch, the only one that can mark a row expandable.
    if (flags.contains(NodeFlags::unreadable)) {
        row.kind = ExplorerRow::Kind::unreadable;
    } else if (flags.contains(NodeFlags::aggregate)) {
        row.kind = ExplorerRow::Kind::smallFiles;
    } else if (flags.kind() == NodeKind::symbolicLink || flags.kind() == NodeKind::other) {
        row.kind = ExplorerRow::Kind::other;
    } else if (flags.kind() == NodeKind::file) {
        row.kind = ExplorerRow::Kind::file;
    } else if (LargePackage::forPath(tree.nameBytes(node), packages)) {
        row.kind = ExplorerRow::Kind::package;
    } else {
        row.kind = ExplorerRow::Kind::folder;
        row.isExpandable = !flags.contains(NodeFlags::dataless) && !tree.children(node).empty();
        // A folder's id can be in `expanded` while the folder is empty or dataless; its row then
        // stays shut.
        row.isExpanded = row.isExpandable && expanded.contains(node);
    }
    return row;
}

void ExplorerOutline::appendRows(const ExplorerTree& explorer, NodeID folder, std::uint16_t depth,
                                 const ExplorerOrder& order, LargePackage::Cache& packages,
                                 std::vector<ExplorerRow>& out) {
    // A waiting folder shows the lists of the order before, or nothing when it had none.
    const bool waits = waiting.contains(folder);
    // A row goes in before the rows below it, so an open folder is directly followed by its
    // contents, one level deeper; move relies on this. The row is a local copy because the
    // recursion grows `out` and may move its storage.
    const auto appendNode = [&](NodeID child) {
        const ExplorerRow row = nodeRow(explorer, child, depth, packages);
        out.push_back(row);
        if (row.isExpanded)
            appendRows(explorer, child, static_cast<std::uint16_t>(depth + 1), order, packages, out);
    };
    if (const ExplorerListing* shown = shownListing(folder, explorer)) {
        const ExplorerListing& listed = *shown;
        const auto kept = before.merged.find(folder);
        if (waits && kept == before.merged.end())
            return;
        for (const ListedSource source :
             waits ? kept->second : explorer.mergedOrder(folder, listed, order, cache)) {
            if (!source.isEntry) {
                appendNode(source.nodeID());
                continue;
            }
            // The value is an index into this very listing, so a merged order must not be used
            // with another one.
            out.push_back(ExplorerRow{.id = ExplorerRow::ID::listed(folder, source.value),
                                      .depth = depth,
                                      .kind = ExplorerRow::Kind::listedFile,
                                      .flags = listed.entries[source.value].flags});
        }
        return;
    }
    const auto kept = before.children.find(folder);
    if (waits && kept == before.children.end())
        return;
    for (const NodeID child : waits ? kept->second : explorer.sortedChildren(folder, order, cache))
        appendNode(child);
}

void ExplorerOutline::rebuild(const ExplorerTree* tree, const ExplorerOrder& order) {
    if (!tree) {
        rows.clear();
        return;
    }
    // The cache holds lists of a single order, so a new order empties it before any list is read.
    // Waiting folders are not affected, as theirs lie in `before`.
    if (!cache.order || *cache.order != order)
        cache.clear(order);
    // Into the storage of the last rows: a fresh million-row array costs its first touch.
    rows.clear();
    LargePackage::Cache packages;
    // The root gets no row of its own: depth 0 belongs to its children.
    appendRows(*tree, tree->root, 0, order, packages, rows);
}

namespace {

// Moves the folder's list as a whole map node, without copying it, from `first` or, when that has
// none, from `second`. A list already in `to` stays, and the one taken out is then dropped.
template <class ID>
void moveList(NodeID folder, std::unordered_map<NodeID, std::vector<ID>>& to,
              std::unordered_map<NodeID, std::vector<ID>>& first,
              std::unordered_map<NodeID, std::vector<ID>>& second) {
    auto list = first.extract(folder);
    if (list.empty())
        list = second.extract(folder);
    if (!list.empty())
        to.insert(std::move(list));
}

} // namespace

// Does not add the folder to `waiting`; that is left to the caller, and without it appendRows
// never looks into `before`.
void ExplorerOutline::keepShown(NodeID folder, ExplorerTree::SortCache& shown,
                                ExplorerTree::SortCache& kept) {
    moveList(folder, before.children, shown.children, kept.children);
    moveList(folder, before.merged, shown.merged, kept.merged);
}

// The lists leave as moved map nodes, so the cost of freeing them falls to whoever destroys the
// result. From here on appendRows goes to `cache` for this folder, so lists sorted elsewhere
// should be in there before the next rebuild.
ExplorerTree::SortCache ExplorerOutline::stopWaiting(NodeID folder) {
    waiting.erase(folder);
    ExplorerTree::SortCache kept;
    if (auto list = before.children.extract(folder); !list.empty())
        kept.children.insert(std::move(list));
    if (auto list = before.merged.extract(folder); !list.empty())
        kept.merged.insert(std::move(list));
    return kept;
}

std::vector<NodeID> ExplorerOutline::expandAncestors(NodeID node, const ExplorerTree& tree) {
    const std::vector<NodeID> path = tree.pathFromRoot(node);
    std::vector<NodeID> opened;
    if (path.size() < 3)
        return opened;
    // Both ends are left out: for root, a, b, node this opens a and b, and the node itself keeps
    // its state.
    for (std::size_t i = 1; i + 1 < path.size(); ++i) {
        if (expanded.insert(path[i]).second)
            opened.push_back(path[i]);
    }
    return opened;
}

bool ExplorerOutline::needsListing(NodeID folder, const ExplorerTree& tree) const {
    return expanded.contains(folder) && !listings.contains(folder) && tree.holdsAggregate(folder);
}

void ExplorerOutline::setListing(NodeID folder, ExplorerListing listing) {
    setListing(folder, std::make_shared<const ExplorerListing>(std::move(listing)));
}

void ExplorerOutline::setListing(NodeID folder, std::shared_ptr<const ExplorerListing> listing) {
    listings.insert_or_assign(folder, std::move(listing));
    // A merged order names entries of the listing it was made for.
    cache.merged.erase(folder);
    // A folder still waiting loses its kept order too and shows no listed rows until it stops
    // waiting, since old indexes could point past the end of the new entries.
    before.merged.erase(folder);
}

// A stored listing is passed over when the tree's folder holds no aggregate, and the folder then
// shows its nodes alone. The pointer belongs to the stored listing, so don't keep it across
// setListing or dropListing.
const ExplorerListing* ExplorerOutline::shownListing(NodeID folder, const ExplorerTree& tree) const {
    const auto listing = listings.find(folder);
    if (listing == listings.end() || !tree.holdsAggregate(folder))
        return nullptr;
    return listing->second.get();
}

void ExplorerOutline::dropListing(NodeID folder) {
    listings.erase(folder);
    cache.merged.erase(folder);
    before.merged.erase(folder);
}

// Works on the given lines and changes nothing itself: the caller carries out the returned move.
// Nothing is returned when the key has no effect.
std::optional<ExplorerOutline::Move> ExplorerOutline::move(Direction direction,
                                                           const std::optional<ExplorerRow::ID>& focus,
                                                           std::span<const ExplorerRow> lines,
                                                           const ExplorerTree* tree) const {
    if (lines.empty())
        return std::nullopt;
    const auto at = focus ? std::ranges::find_if(lines, [&](const ExplorerRow& r) { return r.id == *focus; })
                          : lines.end();
    // Without a focus, or with one whose row is gone, the key enters the list: up at the last
    // line, down and right at the first.
    if (at == lines.end()) {
        switch (direction) {
        case Direction::up:
            return Move::focusOn(lines.back().id);
        case Direction::down:
        case Direction::right:
            return Move::focusOn(lines.front().id);
        case Direction::left:
            return std::nullopt;
        }
        return std::nullopt;
    }
    const std::size_t i = static_cast<std::size_t>(at - lines.begin());
    const ExplorerRow& row = *at;
    switch (direction) {
    case Direction::up:
        if (i == 0)
            return std::nullopt;
        return Move::focusOn(lines[i - 1].id);
    case Direction::down:
        if (i + 1 >= lines.size())
            return std::nullopt;
        return Move::focusOn(lines[i + 1].id);
    case Direction::right:
        if (row.id.isListed() || !row.isExpandable)
            return std::nullopt;
        if (!row.isExpanded)
            return Move::expand(row.id.node);
        // The first child of an open folder is the next line and lies deeper. An open folder
        // without rows, such as one waiting for its first sort, is followed by a line at its own
        // depth or less, and the focus stays.
        if (i + 1 < lines.size() && lines[i + 1].depth > row.depth)
            return Move::focusOn(lines[i + 1].id);
        return std::nullopt;
    case Direction::left: {
        if (!row.id.isListed() && row.isExpanded)
            return Move::collapse(row.id.node);
        // A listed row's id already names its folder, so going to the parent needs no tree.
        NodeID target = row.id.node;
        if (!row.id.isListed()) {
            if (!tree || row.id.node == tree->root || tree->pathFromRoot(row.id.node).empty())
                return std::nullopt;
            const auto parent = tree->tree.parent(row.id.node);
            if (!parent)
                return std::nullopt;
            target = *parent;
        }
        const ExplorerRow::ID wanted = ExplorerRow::ID::ofNode(target);
        // rebuild makes no row for the root, so left on a closed top-level row finds nothing here
        // and the focus stays.
        const auto found = std::ranges::find_if(lines, [&](const ExplorerRow& r) { return r.id == wanted; });
        if (found == lines.end())
            return std::nullopt;
        return Move::focusOn(wanted);
    }
    }
    return std::nullopt;
}

const FolderListing::Entry* ExplorerOutline::entry(const ExplorerRow::ID& id) const {
    if (!id.isListed())
        return nullptr;
    const auto listing = listings.find(id.node);
    // A row id can outlive its listing: index 7 of ten entries gives null once a listing of four
    // has replaced them.
    if (listing == listings.end() || id.index >= listing->second->entries.size())
        return nullptr;
    return &listing->second->entries[id.index];
}

ExplorerRow::Facts ExplorerOutline::facts(const ExplorerRow::ID& id, const ExplorerTree& explorer) const {
    const ScanTree& tree = explorer.tree;
    ExplorerRow::Facts facts;
    if (id.isListed()) {
        const FolderListing::Entry* listed = entry(id);
        if (!listed)
            return facts;
        facts.name = listed->name;
        facts.allocated = listed->allocatedSize;
        facts.logical = listed->logicalSize;
        facts.itemCount = 1;
        facts.share = shareOf(listed->allocatedSize, tree.allocatedSize(id.node));
        facts.modified = listed->modificationDate;
        return facts;
    }
    const NodeID node = id.node;
    // These names are for display, hence the repair; rowPath gives the exact bytes. The root shows
    // its whole path, and an aggregate leaves the name unset.
    if (!tree.flags(node).contains(NodeFlags::aggregate))
        facts.name = node == tree.root ? tree.rootPath : repairUtf8(tree.nameBytes(node));
    facts.allocated = tree.allocatedSize(node);
    facts.logical = tree.logicalSize(node);
    facts.itemCount = tree.itemCount(node);
    const auto parent = tree.parent(node);
    facts.share = parent ? shareOf(facts.allocated, tree.allocatedSize(*parent)) : 0;
    facts.modified = tree.modificationDate(node);
    return facts;
}

// For a listed id whose entry is gone, the result is the path of the folder alone.
std::string ExplorerOutline::rowPath(const ExplorerRow::ID& id, const ExplorerTree& explorer) const {
    if (!id.isListed())
        return explorer.tree.rawPath(id.node);
    std::string path = explorer.tree.rawPath(id.node);
    if (const FolderListing::Entry* listed = entry(id)) {
        // A folder path such as "/" already ends in a slash, and "/" with "a" must give "/a", not
        // "//a".
        if (!path.ends_with('/'))
            path.push_back('/');
        path += listed->rawName;
    }
    return path;
}

} // namespace kelvarin
