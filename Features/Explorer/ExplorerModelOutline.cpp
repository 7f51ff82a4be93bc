/*
 * Lists, sorts, opens and closes the folders of a scanned tree and keeps a flat, depth-marked
 * outline of rows in step with them. Listing and large sorts run in tasks that capture what they
 * need by value, and their completions check that the scan, order and folder state still fit
 * before using the result. The waiting set marks folders whose sort is under way, and
 * listingTasks_ those being listed. A landed sort of a folder's children is spliced into the rows
 * where that is possible; otherwise the outline is rebuilt. Either way the outline changes first,
 * then outlineChanged goes out, then the lines follow.
 */
#include "Features/Explorer/ExplorerModel.h"

#include "Features/Explorer/ExplorerLineList.h"
#include "Rules/LargePackage.h"
#include "Rules/NameCollation.h"
#include "StorageEngine/NodeAtPath.h"

#include <algorithm>

namespace kelvarin {

namespace {

// Drops the root from the key, so work started for a scan still counts after the shown root moves
// within that scan. Two empty keys compare equal.
std::optional<ScanKey::Scan> scanOf(const std::optional<ScanKey>& key) {
    return key ? std::optional(key->scan) : std::nullopt;
}

// Storage for `wanted` rows with every page touched, none when `capacity` holds them already; made
// on a worker: a fresh array of a million rows costs its first touch, which a frame cannot afford.
std::vector<ExplorerRow> touchedRoom(std::size_t wanted, std::size_t capacity) {
    std::vector<ExplorerRow> room;
    if (capacity < wanted) {
        // The resize writes every row, which is what touches the pages; a reserve would leave that
        // cost to the first use. Clearing then keeps the capacity, so the caller gets an empty
        // vector with its storage ready.
        room.resize(wanted);
        room.clear();
    }
    return room;
}

} // namespace

// ---- Listings ----

ExplorerModel::Listing ExplorerModel::listFolderOrNone(const std::string& path) {
    auto listed = FolderListing::list(path);
    if (!listed)
        return std::nullopt;
    return std::move(*listed);
}

void ExplorerModel::listFolder(const std::string& path, std::function<void(Listing)> done) {
    tasks_.launch(
        "Explorer.gateList", [path, list = deps_.listFolder](std::stop_token) { return list(path); },
        [done = std::move(done)](MainThreadTasks::Task, Listing listing) { done(std::move(listing)); });
}

// Starts at most one listing per folder. The worker reads the folder and, when it is wide, also
// sorts the merged order and makes room for the rows.
void ExplorerModel::listIfNeeded(NodeID folder) {
    if (!tree_ || !outline_.needsListing(folder, *tree_) || listingTasks_.contains(folder))
        return;
    struct Listed {
        std::shared_ptr<const ExplorerListing> listing;
        // The merged order of a wide folder, sorted here under `order` so its rows come with it.
        std::optional<std::vector<ListedSource>> merged;
        std::vector<ExplorerRow> outlineRoom;
        std::vector<ExplorerRow> lineRoom;
    };
    const std::string path = tree_->tree.rawPath(folder);
    const std::optional<ScanKey::Scan> scan = scanOf(shown_);
    const MainThreadTasks::Task task = tasks_.launch(
        "Explorer.listing",
        [path, list = deps_.listFolder, tree = *tree_, folder, order = order_, shown = shownRows(),
         outlineCapacity = outline_.rows.capacity(),
         lineCapacity = lineList_->capacity()](std::stop_token) -> Listed {
            Listing entries = list(path);
            if (!entries)
                return {};
            ExplorerListing listing{.entries = std::move(*entries)};
            // Name keys run parallel to the entries: the key at index i belongs to the entry at
            // index i, so both must keep the same order and length.
            listing.nameKeys.reserve(listing.entries.size());
            for (const FolderListing::Entry& entry : listing.entries)
                listing.nameKeys.push_back(NameCollation::key(entry.rawName));
            Listed listed{.listing = std::make_shared<const ExplorerListing>(std::move(listing))};
            const std::size_t merged = tree.tree.children(folder).size() + listed.listing->entries.size();
            if (merged > mainThreadSort)
                listed.merged =
                    ExplorerTree::sortedIDs(tree.mergedKeys(folder, *listed.listing, order.key), order);
            // An upper estimate that may count children already shown: 1,000 rows shown, 200
            // children and 300 entries ask for 1,500 rows.
            listed.outlineRoom = touchedRoom(shown + merged, outlineCapacity);
            listed.lineRoom = touchedRoom(shown + merged, lineCapacity);
            return listed;
        },
        [this, folder, scan, order = order_](MainThreadTasks::Task task, Listed listed) {
            const auto running = listingTasks_.find(folder);
            // Cancelled: whoever cancelled it already took it out.
            if (running == listingTasks_.end() || running->second != task)
                return;
            // Taken out before the result is judged, so a folder whose listing is dropped or
            // failed can be listed again by a later call.
            listingTasks_.erase(running);
            if (scanOf(shown_) != scan || !listed.listing || !outline_.expanded.contains(folder)) {
                discardElsewhere(std::move(listed));
                return;
            }
            if (const auto old = outline_.cache.merged.find(folder); old != outline_.cache.merged.end())
                discardElsewhere(std::move(old->second));
            outline_.setListing(folder, std::move(listed.listing));
            // A children-only sort may still be under way for this folder. It has to leave the
            // waiting set here, because sortElsewhere below refuses a folder that still waits.
            stopWaiting(folder);
            if (listed.merged && order == order_)
                ExplorerTree::storeMerged(folder, std::move(*listed.merged), order_, outline_.cache);
            growInto(listed.outlineRoom, listed.lineRoom);
            discardElsewhere(std::move(listed));
            // Sorted under another order meanwhile: sorted again on a worker, the rows come with it.
            if (!sortElsewhere(folder))
                rebuildOutline();
        });
    // The completion recognises itself by this entry, so it has to run after this line; a result
    // that finds no entry is dropped.
    listingTasks_.emplace(folder, task);
}

void ExplorerModel::cancelListings() {
    for (const auto& [folder, task] : listingTasks_)
        tasks_.stop(task);
    // With the map empty, a completion that still arrives finds no entry for its folder and drops
    // its result.
    listingTasks_.clear();
}

// ---- Order ----

void ExplorerModel::setOrder(ExplorerOrder order) {
    if (order == order_)
        return;
    order_ = order;
    Q_EMIT orderChanged();
    // Wide open folders are sorted again on workers and show the rows they show now until theirs
    // land, so the open folders under them stay in view; the rest are sorted as the outline is
    // rebuilt.
    ExplorerTree::SortCache shown = std::exchange(outline_.cache, {});
    // Folders still waiting from an earlier change of order show rows held here rather than in the
    // cache, so keepShown is given both.
    ExplorerTree::SortCache kept = std::exchange(outline_.before, {});
    // The cache and the waiting set have to be emptied before the loop: sortElsewhere starts
    // nothing for a folder found in either.
    outline_.cache.clear(order_);
    // Sorts under way are for the old order: they are dropped as they land.
    outline_.waiting.clear();
    for (const NodeID folder : outline_.expanded) {
        if (sortElsewhere(folder))
            outline_.keepShown(folder, shown, kept);
    }
    discardElsewhere(std::pair(std::move(shown), std::move(kept)));
    rebuildOutline();
    // Search results are sorted under the order too, so an active search has to run again.
    runSearch();
}

// True while the root's own children are being sorted and there is nothing to show meanwhile. With
// older rows still on view it is false.
bool ExplorerModel::rowsPending() const {
    return tree_ && !search_ && outline_.waiting.contains(tree_->root) && lineCount() == 0;
}

bool ExplorerModel::focusPending() const {
    if (!tree_ || !focus_ || search_ || outline_.waiting.empty() || focusIndex() >= 0)
        return false;
    const ScanTree& tree = tree_->tree;
    // Climbs from the folder holding the focus up to the shown root and stops after testing the
    // root. A listed row's id names its folder directly, while a node's folder is its parent.
    for (std::optional<NodeID> folder = focus_->isListed() ? focus_->node : tree.parent(focus_->node); folder;
         folder = *folder == tree_->root ? std::nullopt : tree.parent(*folder)) {
        if (outline_.waiting.contains(*folder))
            return true;
    }
    return false;
}

void ExplorerModel::stopWaiting(NodeID folder) {
    ExplorerTree::SortCache kept = outline_.stopWaiting(folder);
    if (!kept.children.empty() || !kept.merged.empty())
        discardElsewhere(std::move(kept));
}

// Returns true when a sort was started, and the folder is then in the waiting set. False means it
// already waits, is cached or is small enough, and the caller's rebuild deals with it.
bool ExplorerModel::sortElsewhere(NodeID folder) {
    if (!tree_ || outline_.waiting.contains(folder))
        return false;
    if (outline_.shownListing(folder, *tree_))
        return sortMergedElsewhere(folder, outline_.listings.at(folder));
    // Up to this many children sort within a frame on the main thread.
    if (outline_.cache.children.contains(folder) ||
        std::size_t(tree_->tree.children(folder).size()) <= mainThreadSort)
        return false;
    outline_.waiting.insert(folder);
    const std::size_t children = tree_->tree.children(folder).size();
    const std::vector<NodeID> path = tree_->pathFromRoot(folder);
    const bool makeRows = !path.empty();
    // Depth of the folder's children. The root's path holds just itself, so its children get 0; a
    // folder directly inside the root has a path of two, so its children get 1.
    const auto depth = std::uint16_t(makeRows ? path.size() - 1 : 0);
    // Below a short outline, the worker makes the outline and lines with the rows in place and
    // room for the outline's own rows around them, where the folder's row now stands.
    std::optional<std::size_t> madeAt;
    // The rows it shows below its row now, which its own replace.
    std::size_t below = 0;
    // Without a row for the folder, or with a long outline, madeAt stays empty and the worker
    // makes spare room instead.
    if (makeRows && outline_.rows.size() <= madeAheadLimit) {
        if (const auto shown =
                std::ranges::find(outline_.rows, ExplorerRow::ID::ofNode(folder), &ExplorerRow::id);
            shown != outline_.rows.end()) {
            madeAt = std::size_t(shown - outline_.rows.begin()) + 1;
            // Rows are laid out with each folder's contents right after it, so the run of deeper
            // rows is exactly what it shows.
            while (*madeAt + below < outline_.rows.size() &&
                   outline_.rows[*madeAt + below].depth > shown->depth)
                ++below;
        }
    }
    tasks_.launch(
        "Explorer.sort",
        [tree = *tree_, folder, order = order_, makeRows, depth, wanted = shownRows() + children,
         outlineCapacity = outline_.rows.capacity(), lineCapacity = lineList_->capacity(), madeAt,
         outlineSize = outline_.rows.size() - below](std::stop_token) {
            SortedFolder sorted{.ids = ExplorerTree::sortedIDs(tree.childKeys(folder, order.key), order)};
            if (makeRows) {
                // As the outline shows them while none of them is open.
                const ExplorerOutline closed;
                LargePackage::Cache packages;
                sorted.rows.reserve(sorted.ids.size());
                for (const NodeID child : sorted.ids)
                    sorted.rows.push_back(closed.nodeRow(tree, child, depth, packages));
            }
            if (madeAt && !sorted.rows.empty()) {
                sorted.madeAt = *madeAt;
                // Say the outline has 50 rows and the folder, at index 10, shows 5. Then madeAt is
                // 11 and outlineSize 45, and 4,000 children give 4,045 rows: the children fill 11
                // to 4,010, and the rows on either side stay blank until spliceRows copies them
                // in.
                sorted.outline.resize(outlineSize + sorted.rows.size());
                std::ranges::copy(sorted.rows, sorted.outline.begin() + std::ptrdiff_t(*madeAt));
                sorted.lines = sorted.outline;
            } else {
                sorted.outlineRoom = touchedRoom(wanted, outlineCapacity);
                sorted.lineRoom = touchedRoom(wanted, lineCapacity);
            }
            return sorted;
        },
        [this, folder, order = order_, scan = scanOf(shown_)](MainThreadTasks::Task, SortedFolder sorted) {
            // The order, scan or folder may have changed while the worker ran. A folder closed
            // meanwhile has left the waiting set, so its result is not stored.
            if (order == order_ && scan == scanOf(shown_) && outline_.waiting.contains(folder)) {
                stopWaiting(folder);
                ExplorerTree::storeSorted(folder, std::move(sorted.ids), order_, outline_.cache);
                growInto(sorted.outlineRoom, sorted.lineRoom);
                // The ids have been moved into the cache, but the rows are still here. Splicing
                // may swap the old outline into the same struct, which is then discarded below.
                if (!spliceRows(folder, sorted.rows, &sorted))
                    rebuildOutline();
            }
            discardElsewhere(std::move(sorted));
        });
    return true;
}

std::size_t ExplorerModel::shownRows() const {
    // The outline and the lines can differ in length, as during a search, and the larger count
    // gives room enough for either.
    return std::max(outline_.rows.size(), lineCount());
}

void ExplorerModel::growInto(std::vector<ExplorerRow>& outlineRoom, std::vector<ExplorerRow>& lineRoom) {
    // The room is taken only if it is larger than the present storage, so the assign copies rows
    // without allocating. The swap leaves the old array with the caller to discard.
    if (outlineRoom.capacity() > outline_.rows.capacity()) {
        outlineRoom.assign(outline_.rows.begin(), outline_.rows.end());
        outline_.rows.swap(outlineRoom);
    }
    lineList_->growInto(lineRoom);
}

std::optional<std::pair<std::size_t, std::size_t>>
ExplorerModel::spliceAt(NodeID root, NodeID folder, const std::vector<ExplorerRow>& rows,
                        const std::vector<ExplorerRow>& added) {
    // Finds the half-open range of rows that the added ones replace. For the shown root that is
    // the whole outline; for another folder it is the run of deeper rows below its own.
    if (added.empty())
        return std::nullopt;
    if (folder == root) {
        // The rows carry the depth they had when the sort began. If the root has changed since,
        // the depths disagree and the caller rebuilds instead.
        if (added.front().depth != 0)
            return std::nullopt;
        return std::pair(std::size_t(0), rows.size());
    }
    const auto shown = std::ranges::find(rows, ExplorerRow::ID::ofNode(folder), &ExplorerRow::id);
    if (shown == rows.end() || !shown->isExpanded || added.front().depth != shown->depth + 1)
        return std::nullopt;
    const auto at = std::size_t(shown - rows.begin()) + 1;
    std::size_t end = at;
    // With the folder at index 3 and depth 1, followed by depths 2, 2, 1, the range is 4 to 6 and
    // the row at 6 stays.
    while (end < rows.size() && rows[end].depth > shown->depth)
        ++end;
    return std::pair(at, end);
}

bool ExplorerModel::spliceRows(NodeID folder, const std::vector<ExplorerRow>& rows, SortedFolder* made) {
    // Puts the sorted children in place without rebuilding the outline. When it returns false
    // nothing has changed and the caller must rebuild.
    if (!tree_ || rows.empty() || outline_.shownListing(folder, *tree_))
        return false;
    const ScanTree& tree = tree_->tree;
    // An open child would need its own rows between its siblings, and these rows were made as if
    // every child were closed.
    if (std::ranges::any_of(outline_.expanded, [&](NodeID open) { return tree.parent(open) == folder; }))
        return false;
    const auto place = spliceAt(tree_->root, folder, outline_.rows, rows);
    if (!place)
        return false;
    // With none of its children open, all the folder shows below its row are its children: the
    // rows of the order before, or none.
    const auto [at, end] = *place;
    const std::size_t count = rows.size();
    const std::size_t whole = outline_.rows.size() - (end - at) + count;
    const auto first = outline_.rows.begin() + std::ptrdiff_t(at);
    const auto last = outline_.rows.begin() + std::ptrdiff_t(end);
    // Made on the worker with room around the rows where the outline's own go: those few are
    // copied in and the whole taken, instead of the wide folder's rows copied twice here.
    if (made && made->madeAt == at && made->outline.size() == whole && made->lines.size() == whole) {
        for (std::vector<ExplorerRow>* into : {&made->outline, &made->lines}) {
            std::copy(outline_.rows.begin(), first, into->begin());
            std::copy(last, outline_.rows.end(), into->begin() + std::ptrdiff_t(at + count));
        }
        outline_.rows.swap(made->outline);
        Q_EMIT outlineChanged();
        rebuildLines(&made->lines);
        return true;
    }
    // A mere change of order keeps the count, so the rows are overwritten in place and nothing
    // after them moves.
    if (end - at == count) {
        std::ranges::copy(rows, first);
    } else {
        outline_.rows.erase(first, last);
        // The erase invalidates the iterators taken above, so the position is worked out again
        // from the index.
        outline_.rows.insert(outline_.rows.begin() + std::ptrdiff_t(at), rows.begin(), rows.end());
    }
    Q_EMIT outlineChanged();
    rebuildLines();
    return true;
}

bool ExplorerModel::sortMergedElsewhere(NodeID folder, std::shared_ptr<const ExplorerListing> listing) {
    // Tree children and listed entries are counted together, as they are sorted into one sequence:
    // two halves just under the limit still go to a worker.
    if (outline_.cache.merged.contains(folder) ||
        tree_->tree.children(folder).size() + listing->entries.size() <= mainThreadSort)
        return false;
    outline_.waiting.insert(folder);
    tasks_.launch(
        "Explorer.sort",
        [tree = *tree_, folder, listing, order = order_](std::stop_token) {
            return ExplorerTree::sortedIDs(tree.mergedKeys(folder, *listing, order.key), order);
        },
        [this, folder, listing, order = order_, scan = scanOf(shown_)](MainThreadTasks::Task,
                                                                       std::vector<ListedSource> ids) {
            // The same listing object must still be in use, since the ids were sorted from its
            // entries; a folder listed again holds another pointer.
            const auto shown = outline_.listings.find(folder);
            if (order != order_ || scan != scanOf(shown_) || !outline_.waiting.contains(folder) ||
                shown == outline_.listings.end() || shown->second != listing)
                return;
            stopWaiting(folder);
            ExplorerTree::storeMerged(folder, std::move(ids), order_, outline_.cache);
            // Rebuilt rather than spliced, because spliceRows refuses a folder that shows a
            // listing.
            rebuildOutline();
        });
    return true;
}

// ---- Opening, closing and revealing ----

void ExplorerModel::reveal(NodeID node) {
    if (!tree_ || tree_->pathFromRoot(node).empty())
        return;
    // An active filter puts search lines in place of the outline, so the text and filter are reset
    // before the node's folders are opened.
    if (filter_.isActive()) {
        if (!searchText_.empty()) {
            searchText_.clear();
            Q_EMIT searchTextChanged();
        }
        applyFilter(ExplorerFilter::defaults());
    }
    const std::vector<NodeID> opened = outline_.expandAncestors(node, *tree_);
    rebuildOutline();
    for (const NodeID folder : opened)
        listIfNeeded(folder);
    // Focus comes after the rebuild, when the node's row exists. The shown root is the exception
    // and clears the focus.
    setFocus(node == tree_->root ? std::nullopt : std::optional(ExplorerRow::ID::ofNode(node)));
}

std::optional<NodeID> ExplorerModel::nodeUnderRoot(const std::string& path) const {
    if (!tree_)
        return std::nullopt;
    const auto node = nodeAtPath(tree_->tree, path);
    if (!node || tree_->pathFromRoot(*node).empty())
        return std::nullopt;
    return node;
}

void ExplorerModel::applyPendingReveal() {
    if (!pendingReveal_)
        return;
    const auto node = nodeUnderRoot(*pendingReveal_);
    // A path that does not resolve under the root stays pending, so a later call can try again.
    if (!node)
        return;
    setPendingReveal(std::nullopt);
    reveal(*node);
}

void ExplorerModel::setExpanded(bool expanded, NodeID node) {
    if (!tree_)
        return;
    if (expanded) {
        if (!outline_.expanded.insert(node).second)
            return;
        // The sort is started before the rebuild so that the rebuild already finds a wide folder
        // in the waiting set instead of sorting it on this thread.
        sortElsewhere(node);
        rebuildOutline();
        listIfNeeded(node);
    } else {
        if (outline_.expanded.erase(node) == 0)
            return;
        // Closing undoes all three kinds of state for the folder: its listing, its wait for a sort
        // and its running listing task.
        outline_.dropListing(node);
        stopWaiting(node);
        if (const auto task = listingTasks_.find(node); task != listingTasks_.end()) {
            tasks_.stop(task->second);
            listingTasks_.erase(task);
        }
        rebuildOutline();
    }
    // Closing a folder can hide the focused row inside it, and the focus then moves to the folder
    // itself.
    if (focus_ && focusIndex() < 0)
        setFocus(ExplorerRow::ID::ofNode(node));
}

void ExplorerModel::moveFocus(ExplorerOutline::Direction direction) {
    const auto move = outline_.move(direction, focus_, lineRows(), tree_ ? &*tree_ : nullptr);
    if (!move)
        return;
    switch (move->kind) {
    case ExplorerOutline::Move::Kind::focus:
        setFocus(move->focus);
        break;
    case ExplorerOutline::Move::Kind::expand:
        setExpanded(true, move->node);
        break;
    case ExplorerOutline::Move::Kind::collapse:
        setExpanded(false, move->node);
        break;
    }
}

void ExplorerModel::rebuildOutline() {
    outline_.rebuild(tree_ ? &*tree_ : nullptr, order_);
    Q_EMIT outlineChanged();
    rebuildLines();
}

void ExplorerModel::expandFolders(const std::vector<std::string>& paths) {
    if (!tree_)
        return;
    std::vector<NodeID> resolved;
    bool added = false;
    for (const std::string& path : paths) {
        const auto node = folderAtPath(tree_->tree, path);
        if (!node)
            continue;
        resolved.push_back(*node);
        // The insert stands before the "or" so that it runs for every path; the other way round,
        // the first folder added would keep the rest closed.
        added = outline_.expanded.insert(*node).second || added;
    }
    if (!added)
        return;
    rebuildOutline();
    for (const NodeID folder : resolved)
        listIfNeeded(folder);
}

std::optional<std::string> ExplorerModel::rowPath(const ExplorerRow::ID& id) const {
    if (!tree_)
        return std::nullopt;
    // A listed id has a path only while the listing still holds its entry.
    if (id.isListed() && !outline_.entry(id))
        return std::nullopt;
    return outline_.rowPath(id, *tree_);
}

} // namespace kelvarin
