/*
 * Works out what status and check mark each line shows, and hands checked nodes over for review.
 * Statuses come from the policy and are cached per node, while those that depend on the selection
 * or the disk are decided afresh for each line. Changing a check replaces the selection first and
 * then refreshes only the lines it affects. Adding picks the nodes in a task and applies the
 * outcome if the same scan is still shown.
 */
#include "Features/Explorer/ExplorerModel.h"

#include "Features/Explorer/ExplorerLineList.h"
#include "Features/ScanSessions/ScanSessions.h"

#include <algorithm>

namespace kelvarin {

// ---- Statuses and check marks ----

ExplorerItemStatus ExplorerModel::statusOf(NodeID node) const {
    // Asks the policy once per node and keeps the answer. A miss dereferences the policy, so
    // callers must have checked that there is one, as lineStatus does.
    if (const auto found = statuses_.find(node); found != statuses_.end())
        return found->second;
    return statuses_.emplace(node, policy_->status(node)).first->second;
}

ExplorerItemStatus ExplorerModel::lineStatus(const ExplorerRow& row) const {
    if (row.id.isListed())
        return ExplorerItemStatus::of(ExplorerItemStatus::Case::listedFile);
    if (!policy_ || !tree_)
        return ExplorerItemStatus::of(ExplorerItemStatus::Case::available);
    // The order decides which status wins: a disk-wide state hides any state of the node, and
    // lying inside a checked folder hides the node's own status. These answers bypass the cache,
    // so a changed check leaves no stale entry there.
    if (policy_->isDisconnected)
        return ExplorerItemStatus::of(ExplorerItemStatus::Case::disconnected);
    if (policy_->otherDisk)
        return ExplorerItemStatus::otherDisk(*policy_->otherDisk);
    if (!selection_.checked.empty() && selection_.checkedAncestor(row.id.node, tree_->tree))
        return ExplorerItemStatus::of(ExplorerItemStatus::Case::insideChecked);
    return statusOf(row.id.node);
}

bool ExplorerModel::lineChecked(const ExplorerRow& row, const ExplorerItemStatus& status) const {
    return !row.id.isListed() && (status.kind == ExplorerItemStatus::Case::insideChecked ||
                                  selection_.checked.contains(row.id.node));
}

void ExplorerModel::marksChanged(const std::vector<NodeID>& nodes) {
    const auto rows = lineRows();
    if (rows.empty())
        return;
    // A search's lines are few and scattered; so are many nodes at once.
    constexpr std::size_t fewNodes = 8;
    if (search_ || nodes.size() > fewNodes) {
        // The range includes its last index. The empty case has returned above, as size minus one
        // would wrap around there.
        lineList_->statusesChanged(0, rows.size() - 1);
        return;
    }
    for (const NodeID node : nodes) {
        const auto first = lineIndex(ExplorerRow::ID::ofNode(node));
        if (!first) {
            // Not shown, nor is anything inside it unless it is the shown root.
            if (tree_ && node == tree_->root)
                lineList_->statusesChanged(0, rows.size() - 1);
            continue;
        }
        std::size_t last = *first;
        while (last + 1 < rows.size() && rows[last + 1].depth > rows[*first].depth)
            ++last;
        lineList_->statusesChanged(*first, last);
    }
}

// ---- Checking and Add to Review ----

void ExplorerModel::setChecked(bool checked, const ExplorerRow::ID& id) {
    if (id.isListed() || !policy_ || !tree_)
        return;
    // Edits a copy, so the old and new sets can be compared in both directions; one click may
    // check some nodes and uncheck others.
    ExplorerSelection selection = selection_;
    if (!selection.setChecked(checked, id.node, *policy_))
        return;
    // Only the lines of the nodes checked or unchecked, and the lines inside them, change.
    std::vector<NodeID> changed;
    for (const NodeID node : selection_.checked) {
        if (!selection.checked.contains(node))
            changed.push_back(node);
    }
    for (const NodeID node : selection.checked) {
        if (!selection_.checked.contains(node))
            changed.push_back(node);
    }
    setSelection(std::move(selection));
    setLastLeftOut({});
    marksChanged(changed);
    refreshDetails();
}

void ExplorerModel::toggleFocusedCheck() {
    if (!focus_)
        return;
    const int index = focusIndex();
    if (index < 0)
        return;
    const ExplorerLine line = this->line(std::size_t(index));
    if (line.status.kind != ExplorerItemStatus::Case::available)
        return;
    setChecked(!line.isChecked, *focus_);
}

std::int64_t ExplorerModel::checkedBytes() const {
    if (tree_)
        return selection_.bytes(tree_->tree);
    // Without a tree there are no lines, so nothing checked is shown.
    return 0;
}

bool ExplorerModel::checkedSizeIsEstimate() const {
    if (!policy_)
        return false;
    // One checked node that is a hard link duplicate, may share blocks or holds hard links is
    // enough to make the total an estimate.
    return std::ranges::any_of(selection_.checked, [this](NodeID node) {
        const NodeFlags flags = policy_->tree.flags(node);
        return flags.contains(NodeFlags::hardLinkDuplicate) || flags.contains(NodeFlags::mayShareBlocks) ||
               policy_->marks.holdsHardLinks.contains(node);
    });
}

void ExplorerModel::addCheckedToReview() {
    std::vector<NodeID> nodes(selection_.checked.begin(), selection_.checked.end());
    std::ranges::sort(nodes);
    addToReview(std::move(nodes));
}

void ExplorerModel::addDetailsToReview() {
    if (!details_ || details_->line.status.kind != ExplorerItemStatus::Case::available ||
        details_->line.row.id.isListed())
        return;
    addToReview({details_->line.row.id.node});
}

bool ExplorerModel::canAdd() const {
    return review_ && scope_.scope().kind == ExplorerScope::Case::shared &&
           scope_.session() == sessions_.startup();
}

void ExplorerModel::addToReview(std::vector<NodeID> nodes) {
    const std::shared_ptr<ScanSession> session = scope_.session();
    // The shown key must match the current one, or the nodes would belong to a tree other than the
    // one the session now stands for.
    if (isAdding_ || nodes.empty() || !canAdd() || !policy_ || !shown_ || *shown_ != scanKey() ||
        !session->result())
        return;
    const CleanupRule* rule = session->rules().explorerUserPicked();
    if (!rule)
        return;
    setAdding(true);
    tasks_.launch(
        "Explorer.pick",
        [nodes, policy = policy_, rule = *rule, scannedAt = session->result()->startedAt](
            std::stop_token stop) { return ExplorerPicking::pick(nodes, *policy, rule, scannedAt, stop); },
        [this, nodes, rule = *rule, kept = *shown_](MainThreadTasks::Task, ExplorerPicking::Result result) {
            // The items need only the same scan to be valid, but the list of those left out is
            // kept only if the root is the same as well.
            if (shown_ && shown_->scan == kept.scan) {
                review_->add(result.items, {rule});
                ExplorerSelection selection = selection_;
                // Removes just the nodes that were sent, so checks made while the task ran
                // survive.
                for (const NodeID node : nodes)
                    selection.checked.erase(node);
                setSelection(std::move(selection));
                statusesChanged_ = true;
                if (shown_->root == kept.root)
                    setLastLeftOut(result.leftOut);
                reviewDidChange(reviewState());
                rebuildLines();
            }
            // Reset even when the result is dropped; otherwise isAdding_ would block every later
            // add.
            setAdding(false);
        });
}

} // namespace kelvarin
