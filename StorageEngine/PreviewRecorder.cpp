/*
 * Collects listing reports in a flat list of entries and adds up subtrees only when a snapshot is
 * taken. `nameRoot` comes first; each `apply` then adds a listing's own figures to one slot and
 * hands out the slots under which its pending folders are to report. An entry's `pending` counts
 * the listings still owed to it, and a subtree is complete once that count is 0 throughout. One
 * mutex guards the entries.
 */
#include "StorageEngine/PreviewRecorder.h"

#include <algorithm>
#include <limits>

namespace kelvarin {

PreviewRecorder::PreviewRecorder(std::int64_t maxDepth, std::int64_t maxNodes)
    // Depths are stored in 8 bits and slots in 32; limits beyond those are clamped to what fits.
    : maxDepth_(std::clamp<std::int64_t>(maxDepth, 0, 255)),
      maxNodes_(std::clamp<std::int64_t>(maxNodes, 1, std::numeric_limits<std::int32_t>::max())) {
    // The root starts out owing its own listing, so it cannot look complete before that is
    // applied.
    Entry root;
    root.pending = 1;
    entries_.push_back(std::move(root));
}

void PreviewRecorder::nameRoot(std::string rootPath, NodeID root) {
    std::lock_guard guard(lock_);
    entries_[0].name = std::move(rootPath);
    entries_[0].node = root;
}

std::vector<std::int32_t> PreviewRecorder::apply(const PreviewUpdate& update) {
    std::vector<std::int32_t> answer;
    std::lock_guard guard(lock_);
    // Must be 0 or a slot returned by an earlier call; it is not checked.
    const auto slot = static_cast<std::size_t>(update.slot);
    {
        // This reference ends with the block because the appends below may move the entries.
        Entry& s = entries_[slot];
        s.allocated += update.allocated;
        s.files += update.files;
        // Settles this listing; the jobs it opened are added under the same lock, so no snapshot
        // sees a false 0 in between.
        s.pending -= 1;
        // A folder counted into an ancestor must not make that ancestor look unreadable itself,
        // only incompletely known.
        if (update.outcome == PreviewOutcome::unreadable) {
            (update.ownsSlot ? s.unreadable : s.unknown) = true;
        } else if (update.outcome == PreviewOutcome::partial) {
            s.unknown = true;
        }
        if (update.hasUnreadableEntries)
            s.unknown = true;
    }
    std::int64_t pendingFolders = 0;
    for (const PreviewFolder& folder : update.folders) {
        const bool isPending = folder.state == PreviewFolder::State::pending;
        if (isPending)
            ++pendingFolders;
        if (static_cast<std::int64_t>(entries_.size()) < maxNodes_) {
            Entry entry;
            entry.parent = update.slot;
            entry.name = folder.name;
            entry.node = folder.node;
            // Fits in 8 bits while only listings below maxDepth, at most 255, report folders.
            entry.depth = static_cast<std::uint8_t>(entries_[slot].depth + 1);
            entry.pending = isPending ? 1 : 0;
            entry.unreadable = folder.state == PreviewFolder::State::unreadable;
            entry.skipped = folder.state == PreviewFolder::State::skipped;
            // The size before the append is the index this entry is about to take.
            if (isPending)
                answer.push_back(static_cast<std::int32_t>(entries_.size()));
            entries_.push_back(std::move(entry));
        } else {
            Entry& s = entries_[slot];
            s.folded = true;
            // The folded folder will report to this slot, so the slot owes one listing more.
            if (isPending) {
                answer.push_back(update.slot);
                s.pending += 1;
            }
        }
    }
    // Jobs not reported as pending folders are owed here too. With 5 jobs and 3 pending folders,
    // one of them folded, the slot gains 1 + 2 and the two new entries hold 1 each, 5 in all.
    entries_[slot].pending += update.subfolderJobs - pendingFolders;
    return answer;
}

ScanPreview PreviewRecorder::snapshot() const {
    std::vector<Entry> entries;
    {
        // Only the copy is made under the lock, so `apply` does not wait for the summing.
        std::lock_guard guard(lock_);
        if (entries_[0].node.isNone())
            return ScanPreview::empty();
        entries = entries_;
    }
    struct Sum {
        std::int64_t allocated;
        std::int64_t files;
        bool complete;
        bool unknown;
    };
    std::vector<Sum> sums;
    sums.reserve(entries.size());
    for (const Entry& e : entries)
        sums.push_back(Sum{e.allocated, e.files, e.pending == 0, e.unreadable || e.unknown});
    // A child is always appended after its parent, so going backwards finishes each sum before it
    // is added to the one above.
    for (std::size_t i = entries.size(); i-- > 0;) {
        const std::int32_t p = entries[i].parent;
        if (p < 0)
            continue;
        Sum& up = sums[static_cast<std::size_t>(p)];
        up.allocated += sums[i].allocated;
        up.files += sums[i].files;
        up.complete = up.complete && sums[i].complete;
        up.unknown = up.unknown || sums[i].unknown;
    }
    std::vector<ScanPreview::Node> nodes;
    nodes.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        ScanPreview::Node node;
        node.name = e.name;
        node.node = e.node;
        if (e.parent >= 0)
            node.parent = e.parent;
        node.depth = e.depth;
        node.allocatedBytes = sums[i].allocated;
        node.files = sums[i].files;
        node.isComplete = sums[i].complete;
        node.isUnreadable = e.unreadable;
        node.isSkipped = e.skipped;
        node.containsUnknown = sums[i].unknown;
        node.hasFoldedFolders = e.folded;
        nodes.push_back(std::move(node));
    }
    return ScanPreview(std::move(nodes));
}

} // namespace kelvarin
