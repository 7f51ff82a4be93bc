/*
 * Turns the nodes picked in a scanned tree into review items and counts those it leaves out. The
 * picks are first cut down to the outermost nodes. Each of those then passes the policy, the item
 * builder, a comparison with the disk and a cloud check, in that order. A node that fails a step
 * adds one to a single count, so items and counts together equal the outermost nodes, not the
 * nodes passed in.
 */
#include "Features/Explorer/ExplorerPicking.h"

#include "Cleanup/ItemDate.h"
#include "Cleanup/ReviewItemBuilder.h"
#include "Features/Explorer/ExplorerPickPolicy.h"
#include "FileSystemPrimitives/FolderWithoutLinks.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "Rules/RuleMatch.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace kelvarin::ExplorerPicking {

namespace {

// All three properties must hold. Under any other rule pick builds nothing and counts the whole
// selection as not allowed.
bool isHandPickRule(const CleanupRule& rule) {
    return rule.selection == RuleSelection::user && rule.risk == Risk::review &&
           rule.confidence == Confidence::unknown;
}

// Keeps the nodes no other given node encloses, once each, in ascending id order.
std::vector<NodeID> outermost(const std::vector<NodeID>& nodes, const ScanTree& tree) {
    // The set drops duplicates and makes each ancestor lookup below cheap.
    const std::unordered_set<NodeID> given(nodes.begin(), nodes.end());
    std::vector<NodeID> kept;
    for (const NodeID node : given) {
        bool enclosed = false;
        // Climbs to the root or the first given ancestor. Given a folder, a file deep inside it
        // and the same file again, only the folder is kept, so nothing is listed twice.
        for (auto parent = tree.parent(node); parent && !enclosed; parent = tree.parent(*parent))
            enclosed = given.contains(*parent);
        if (!enclosed)
            kept.push_back(node);
    }
    // A hash set has no stable order; sorting makes the result, and the nodes a stop leaves
    // unchecked, the same for the same picks.
    std::ranges::sort(kept);
    return kept;
}

// Shifts a time onto the epoch of the tree's modification seconds and drops the fraction toward
// zero: a shifted 10.9 gives 10. The tree holds whole seconds, so the fraction would otherwise
// make nearly every comparison fail.
std::int64_t wholeSeconds(double sinceReference) {
    return static_cast<std::int64_t>(std::trunc(sinceReference + ItemDate::referenceOffset));
}

} // namespace

bool isAsScanned(const ReviewItem& item, NodeID node, const ScanTree& tree,
                 std::chrono::system_clock::time_point scannedAt) {
    // The scan followed no link below its resolved root: a folder on the way that is a link now
    // leads to an item the scan never saw, however much it looks like the one picked.
    const std::string path = item.path();
    const UniqueFd parent = openFolderWithoutLinks(std::string(parentOf(path)));
    if (!parent)
        return false;
    const std::string name(nameOf(path));
    struct statx facts {};
    // Looks the name up relative to the opened parent, so a folder swapped along the path
    // meanwhile cannot redirect it. The flags report a link itself and trigger no automount; the
    // mask is tested because a file system may leave the type unfilled.
    if (::statx(parent.get(), name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &facts) != 0 ||
        !(facts.stx_mask & STATX_TYPE))
        return false;
    const bool isFolder = S_ISDIR(facts.stx_mode);
    const bool isLink = S_ISLNK(facts.stx_mode);
    switch (tree.kind(node)) {
    case NodeKind::directory:
        // A folder is held against the scan's time, not a time stored in the tree: equal passes,
        // later fails.
        return isFolder && item.fileIdentity.modificationDate <= ItemDate::fromTimePoint(scannedAt);
    case NodeKind::file:
    case NodeKind::symbolicLink: {
        const bool nodeIsLink = tree.kind(node) == NodeKind::symbolicLink;
        if (isFolder || isLink != nodeIsLink)
            return false;
        if (wholeSeconds(item.fileIdentity.modificationDate) != tree.modificationSeconds(node))
            return false;
        if (nodeIsLink)
            return true;
        // Reached by files only, since a link is accepted on kind and time. A hard-link duplicate
        // skips the size test.
        return tree.flags(node).contains(NodeFlags::hardLinkDuplicate) ||
               item.fileIdentity.size == tree.logicalSize(node);
    }
    case NodeKind::other:
        return false;
    }
    return false;
}

Result pick(const std::vector<NodeID>& nodes, const ExplorerPickPolicy& policy, const CleanupRule& rule,
            std::chrono::system_clock::time_point scannedAt, std::stop_token stop) {
    const ScanTree& tree = policy.tree;
    const std::vector<NodeID> kept = outermost(nodes, tree);
    Result result;
    if (!isHandPickRule(rule)) {
        // The count is of outermost nodes, as for every other reason.
        result.leftOut.notAllowed = static_cast<std::int64_t>(kept.size());
        return result;
    }
    const ReviewItemBuilder builder =
        ReviewItemBuilder::handPicked(ModuleID::explorer, ItemDate::fromTimePoint(scannedAt));
    const SharedRule shared(rule);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (stop.stop_requested()) {
            // The node at i has not been looked at yet: a stop at i = 2 of 5 leaves 3 unchecked,
            // and the items already made are kept.
            result.leftOut.notChecked = static_cast<std::int64_t>(kept.size() - i);
            break;
        }
        const NodeID node = kept[i];
        if (policy.status(node).kind != ExplorerItemStatus::Case::available) {
            ++result.leftOut.notAllowed;
            continue;
        }
        const RuleMatch match{.rule = shared, .node = node, .allocatedSize = tree.allocatedSize(node)};
        auto made = builder.makeItem(match, tree, std::nullopt);
        if (!made) {
            using Kind = RejectedMatch::Reason::Kind;
            switch (made.error().reason.kind) {
            case Kind::cloudItem:
                ++result.leftOut.synced;
                break;
            case Kind::missing:
                ++result.leftOut.changed;
                break;
            case Kind::unreadable:
                ++result.leftOut.unreadable;
                break;
            default:
                ++result.leftOut.notAllowed;
                break;
            }
            continue;
        }
        ReviewItem& item = *made;
        // Runs after the build because it compares the size and date the builder put into the
        // item.
        if (!isAsScanned(item, node, tree, scannedAt)) {
            ++result.leftOut.changed;
            continue;
        }
        // The builder can accept an item that still has content not on this disk or a download
        // status; it counts as synced like a rejected cloud item.
        if (item.cloudState.hasDatalessContent || item.cloudState.downloadingStatus) {
            ++result.leftOut.synced;
            continue;
        }
        item.isSelected = false;
        result.items.push_back(std::move(item));
    }
    return result;
}

} // namespace kelvarin::ExplorerPicking
