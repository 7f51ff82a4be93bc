#pragma once

#include "Features/Explorer/ExplorerRow.h"
#include "Features/Explorer/ExplorerTree.h"
#include "Rules/LargePackage.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kelvarin {

// The open folders, their live listings and the rows they show, with the sorted lists kept
// between rebuilds. A plain value owned by the Explorer model on the main thread.
struct ExplorerOutline {
    enum class Direction { up, down, left, right };

    // What an arrow key asks for.
    struct Move {
        enum class Kind { focus, expand, collapse };
        Kind kind = Kind::focus;
        ExplorerRow::ID focus; // focus
        NodeID node;           // expand, collapse

        static Move focusOn(ExplorerRow::ID id) { return {Kind::focus, id, NodeID::none()}; }
        static Move expand(NodeID folder) { return {Kind::expand, {}, folder}; }
        static Move collapse(NodeID folder) { return {Kind::collapse, {}, folder}; }
        friend bool operator==(const Move&, const Move&) = default;
    };

    // Folders the user opened and the root; a folder under a closed one stays here and shows open
    // again when its ancestor opens.
    std::unordered_set<NodeID> expanded;
    // Shared, so a worker can sort a wide folder's merged order without copying its entries.
    std::unordered_map<NodeID, std::shared_ptr<const ExplorerListing>> listings;
    std::vector<ExplorerRow> rows;
    ExplorerTree::SortCache cache;
    // Open folders whose children are being sorted elsewhere. One that showed rows before the
    // order changed shows them, from `before`, until its own land, so nothing under it closes
    // meanwhile; one never sorted shows open without rows.
    std::unordered_set<NodeID> waiting;
    // The lists waiting folders showed under the order before; its `order` is unused.
    ExplorerTree::SortCache before;

    // Every visible row again: only folders never sorted under the order are sorted. No tree: no
    // rows, the cache left as it is.
    void rebuild(const ExplorerTree* tree, const ExplorerOrder& order);
    // Appends the rows of an open folder at `depth` and below, as rebuild does: a model opening one
    // folder splices these in instead of rebuilding everything.
    void appendRows(const ExplorerTree& tree, NodeID folder, std::uint16_t depth, const ExplorerOrder& order,
                    LargePackage::Cache& packages, std::vector<ExplorerRow>& out);
    // The row of one node at a depth (kind, flags and whether it can and does open).
    ExplorerRow nodeRow(const ExplorerTree& tree, NodeID node, std::uint16_t depth,
                        LargePackage::Cache& packages) const;

    // A folder that waits for its lists under a new order keeps those it shows now: taken from
    // `shown` (the lists of the order before), or from `kept` when it was already waiting then.
    void keepShown(NodeID folder, ExplorerTree::SortCache& shown, ExplorerTree::SortCache& kept);
    // The folder's own lists landed, or it closed: it no longer waits. The lists it showed
    // meanwhile are handed back, as they may be large.
    ExplorerTree::SortCache stopWaiting(NodeID folder);

    // Opens every folder between the root and the node; the ones newly opened, root side first.
    std::vector<NodeID> expandAncestors(NodeID node, const ExplorerTree& tree);
    // The folder is open, has no listing yet and holds small files the scan folded.
    bool needsListing(NodeID folder, const ExplorerTree& tree) const;
    // Installs or drops a live listing; the folder's merged order is sorted again.
    void setListing(NodeID folder, ExplorerListing listing);
    void setListing(NodeID folder, std::shared_ptr<const ExplorerListing> listing);
    // The folder's listing, when it shows one (it holds small files the scan folded).
    const ExplorerListing* shownListing(NodeID folder, const ExplorerTree& tree) const;
    void dropListing(NodeID folder);

    std::optional<Move> move(Direction direction, const std::optional<ExplorerRow::ID>& focus,
                             std::span<const ExplorerRow> lines, const ExplorerTree* tree) const;

    // What a view shows of a row of this outline.
    ExplorerRow::Facts facts(const ExplorerRow::ID& id, const ExplorerTree& tree) const;
    // The full path of a row as exact bytes: a listed entry joins its exact name to its folder's.
    std::string rowPath(const ExplorerRow::ID& id, const ExplorerTree& tree) const;
    // The entry a listed row shows; none when the listing is gone.
    const FolderListing::Entry* entry(const ExplorerRow::ID& id) const;
};

} // namespace kelvarin
