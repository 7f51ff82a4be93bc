/*
 * Turns a Trash snapshot, its figures and a deletion report into plain values for the page: which
 * display shows, ring arcs, readout rows, totals and texts. The functions keep no state, so a
 * result depends on the arguments alone. Ring and legend both walk `ringOrder`, which keeps their
 * sources in the same sequence. The recorded rows and the overflow line rely on lists already
 * sorted largest first by `TrashFigures::of`.
 */
#include "Features/Trash/TrashPresentation.h"

#include "FileSystemPrimitives/PathComponents.h"

#include <algorithm>

namespace kelvarin::TrashPresentation {

// The order of the tests is the precedence: a failure hides even entries that were read before it.
Display display(bool failed, bool loaded, const TrashSnapshot& snapshot, bool hasEntries) {
    if (failed)
        return Display::failed;
    // Once a first volume is in the snapshot the page is drawn, even if the read has not finished.
    if (!loaded && snapshot.volumes.empty())
        return Display::loading;
    const bool denied = std::ranges::any_of(snapshot.volumes, [](const TrashVolume& volume) {
        return volume.access == TrashVolume::Access::denied;
    });
    // A denied disk brings up the gate only when there is nothing to list; with entries from
    // another disk the page shows instead.
    if (!hasEntries && denied)
        return Display::gate;
    return hasEntries ? Display::page : Display::empty;
}

std::vector<Segment> segments(const TrashFigures& figures) {
    // An empty Trash would divide by zero; with 1.0 the fractions come out as 0 and no arc is
    // made.
    const double divisor = figures.trashBytes >= 2 ? static_cast<double>(figures.trashBytes) : 1.0;
    std::vector<Segment> result;
    double start = 0;
    for (const TrashSource source : ringOrder) {
        const double fraction = static_cast<double>(figures.bytes(source)) / divisor;
        if (fraction > 0) {
            // Each arc starts where the last one ended: 75 bytes of duplicates and 25 of review
            // give 0 to 0.75, then 0.75 to 1.
            result.push_back({source, start, start + fraction});
            start += fraction;
        }
    }
    return result;
}

std::vector<SourceBytes> legend(const TrashFigures& figures) {
    std::vector<SourceBytes> rows;
    for (const TrashSource source : ringOrder) {
        if (figures.bytes(source) > 0 || source == TrashSource::other)
            rows.emplace_back(source, figures.bytes(source));
    }
    return rows;
}

std::vector<ReadoutRow> byDisk(const TrashSnapshot& snapshot) {
    std::vector<ReadoutRow> rows;
    bool anyDenied = false;
    for (const TrashVolume& volume : snapshot.volumes) {
        ReadoutRow row{volume.trashPath, volume.name, std::nullopt, 0, {}, false};
        if (volume.access == TrashVolume::Access::denied) {
            row.locked = true;
            anyDenied = true;
        } else {
            // Summed apart from the row, so a readable but empty disk shows 0 while a denied one
            // shows no value.
            std::int64_t bytes = 0;
            for (const TrashEntry& entry : volume.entries)
                bytes += entry.bytes;
            row.bytes = bytes;
        }
        rows.push_back(std::move(row));
    }
    // Locked as soon as one disk is denied, since what lies there cannot be counted.
    rows.push_back({"other", "Other items", std::nullopt, 0, {}, anyDenied});
    return rows;
}

std::vector<ReadoutRow> recordedSources(const RecordedSummary& summary) {
    std::vector<ReadoutRow> rows;
    // The list is sorted largest first, so its front is the maximum that the shares are measured
    // against.
    const std::int64_t largest = summary.sources.empty() ? 0 : summary.sources.front().second;
    for (const auto& [source, bytes] : summary.sources) {
        // A share of the largest source, not of the sum: 400 and 100 bytes give 1.0 and 0.25.
        // Sources without bytes get 0 rather than a division by zero.
        const double share = largest < 1 ? 0.0 : static_cast<double>(bytes) / static_cast<double>(largest);
        rows.push_back({std::string(name(source)), std::string(TrashSources::title(source)), bytes, share,
                        std::string(TrashSources::tint(source)), false});
    }
    return rows;
}

Outcome outcome(const TrashDeletionReport& report) {
    Outcome result;
    for (const HistoryItem& item : report.deleted)
        result.freedBytes += item.bytes();
    for (const TrashDeletionReport::Kept& kept : report.kept) {
        // A kept entry without a history item has no recorded size and adds nothing.
        if (kept.item)
            result.keptBytes += kept.item->bytes();
    }
    // The floor of 1 keeps the division below defined when no bytes were recorded. With 300 freed
    // and 100 kept the fraction is 0.75.
    result.total = std::max<std::int64_t>(result.freedBytes + result.keptBytes, 1);
    result.fraction = static_cast<double>(result.freedBytes) / static_cast<double>(result.total);
    return result;
}

std::string_view reasonText(CleanupReason::Code code) {
    using Code = CleanupReason::Code;
    switch (code) {
    case Code::unreadable:
        return "Could not be checked: kept";
    case Code::trashCopyMissing:
        return "No longer in the Trash";
    case Code::trashCopyChanged:
        return "Changed since it was moved: kept";
    case Code::notTrashed:
        return "Not in the Trash any more";
    case Code::outsideTrash:
        return "Not in the Trash folder: kept";
    case Code::mountedInside:
        return "A disk is mounted inside it: kept";
    default:
        return "Could not be deleted: kept";
    }
}

Overflow overflow(const TrashEntryRefs& others) {
    Overflow result;
    // Starts after the rows already shown: of 8 entries, those at index 6 and 7 are counted. With
    // 6 or fewer the loop does not run and both figures stay 0.
    for (std::size_t i = otherRows; i < others.size(); ++i) {
        ++result.count;
        result.bytes += others[i]->bytes;
    }
    return result;
}

std::int64_t waitingBytes(const std::vector<HistoryItem>& waiting) {
    std::int64_t total = 0;
    for (const HistoryItem& item : waiting)
        total += item.bytes();
    return total;
}

std::string_view heldBack(const TrashEntry& entry) {
    if (!entry.owner || isSelectable(entry))
        return {};
    if (entry.owner->status == ItemStatus::unknown)
        return "Move not confirmed: put it back in Recovery, or empty it in the file manager";
    // Owned, not selectable and not `unknown`: the history no longer records the item as in the
    // Trash.
    return reasonText(CleanupReason::Code::notTrashed);
}

std::string shownName(const TrashEntry& entry) {
    if (!entry.owner)
        return entry.name;
    return std::string(nameOf(entry.owner->originalPath));
}

} // namespace kelvarin::TrashPresentation
