/*
 * Assigns Trash entries to sources and sums one snapshot into the figures the page reads. An
 * entry's source follows from the module code of its owner, or is `other` without one.
 * `TrashFigures::of` walks the volumes once for the totals and the two entry lists, sorts those
 * lists, then groups the recorded history items by source. The value of `TrashSource` is also the
 * index into the looks and the per-source arrays, so the enum, the table and the array sizes must
 * change together.
 */
#include "Features/Trash/TrashSource.h"

#include "Persistence/ItemStatus.h"

#include <algorithm>

namespace kelvarin {

namespace TrashSources {

TrashSource from(std::string_view sourceModule) {
    static constexpr std::array<std::pair<std::string_view, TrashSource>, 6> codes{{
        {"QZ-05", TrashSource::largeFiles},
        {"QZ-03", TrashSource::applications},
        {"QZ-07", TrashSource::developer},
        {"QZ-06", TrashSource::systemCleanup},
        {"QZ-04", TrashSource::leftovers},
        {"QZ-08", TrashSource::duplicates},
    }};
    for (const auto& [code, source] : codes) {
        if (code == sourceModule)
            return source;
    }
    // An unlisted code still belongs to an item with an owner, so it goes to `review` and not to
    // `other`.
    return TrashSource::review;
}

TrashSource of(const TrashEntry& entry) {
    return entry.owner ? from(entry.owner->sourceModule) : TrashSource::other;
}

namespace {

struct Look {
    std::string_view title;
    std::string_view tint;
    std::string_view symbol;
};

const Look& lookOf(TrashSource source) {
    // Rows follow the declared order of `TrashSource`, not `ringOrder`; a row out of place would
    // give a source another's title and colour. Being static, the table can be returned by
    // reference.
    static constexpr std::array<Look, 8> looks{{
        {"Large Files", "documents", "doc.fill"},
        {"Applications", "applications", "square.grid.2x2.fill"},
        {"Developer", "developer", "chevron.left.forwardslash.chevron.right"},
        {"System Cleanup", "appData", "sparkles"},
        {"Leftovers", "appData", "shippingbox"},
        {"Duplicates", "documents", "square.on.square"},
        {"Review", "system", "tray.full.fill"},
        {"Other items", "", "lock.fill"},
    }};
    return looks[static_cast<std::size_t>(source)];
}

} // namespace

std::string_view title(TrashSource source) {
    return lookOf(source).title;
}
std::string_view tint(TrashSource source) {
    return lookOf(source).tint;
}
std::string_view symbol(TrashSource source) {
    return lookOf(source).symbol;
}

} // namespace TrashSources

bool isSelectable(const TrashEntry& entry) {
    // Only what the history records as moved: a copy whose move was never confirmed goes back
    // through Recovery or leaves with the file manager, never for good from here. One renamed in
    // the Trash is found where it lies by the put back and the deletion alike.
    return entry.owner && entry.owner->status == ItemStatus::trashed;
}

// The pointer must not be null: it is dereferenced at once.
TrashFigures TrashFigures::of(std::shared_ptr<const TrashSnapshot> shared) {
    TrashFigures figures;
    // The figures share ownership of the snapshot, so the entry pointers collected below stay
    // valid for as long as the figures, or a copy of them, live.
    figures.snapshot = std::move(shared);
    const TrashSnapshot& snapshot = *figures.snapshot;
    // Sorted by a copy of the size beside each reference, so the sort never reaches into the
    // entries themselves, which lie far apart.
    using Sized = std::pair<std::int64_t, const TrashEntry*>;
    std::vector<Sized> mine, others;
    std::size_t total = 0;
    for (const TrashVolume& volume : snapshot.volumes)
        total += volume.entries.size();
    // The count of all entries is the upper limit for `others`, so the list does not reallocate
    // while it fills.
    others.reserve(total);
    for (const TrashVolume& volume : snapshot.volumes) {
        // The reference holds through the inner loop because the vector grows only at the start of
        // the next volume.
        std::int64_t& volumeBytes = figures.volumeBytes.emplace_back(0);
        for (const TrashEntry& entry : volume.entries) {
            volumeBytes += entry.bytes;
            figures.trashBytes += entry.bytes;
            figures.bytesBySource[static_cast<std::size_t>(TrashSources::of(entry))] += entry.bytes;
            // Owned and other bytes add up to `trashBytes`, and selectable bytes are a part of the
            // owned ones. Entries of 50 (owned, trashed), 30 (owned, unconfirmed) and 20 (no
            // owner) give 100 in all, 80 mine, 50 selectable and 20 others.
            if (entry.owner) {
                figures.mineBytes += entry.bytes;
                if (isSelectable(entry)) {
                    figures.selectableBytes += entry.bytes;
                    ++figures.selectableCount;
                }
                mine.emplace_back(entry.bytes, &entry);
            } else {
                figures.othersBytes += entry.bytes;
                others.emplace_back(entry.bytes, &entry);
            }
        }
    }
    const auto inSizeOrder = [](std::vector<Sized>& sized, TrashEntryRefs& into) {
        // Only the sizes are compared, not the pointers; entries of equal size keep the order of
        // the snapshot, so the list does not shuffle between runs.
        std::ranges::stable_sort(sized, std::ranges::greater{}, &Sized::first);
        into.reserve(sized.size());
        for (const auto& [bytes, entry] : sized)
            into.push_back(entry);
    };
    inSizeOrder(mine, figures.mine);
    inSizeOrder(others, figures.others);

    std::array<std::int64_t, 8> recordedBySource{};
    // Kept apart from the bytes, so a source whose items have no recorded size still gets its row,
    // with 0.
    std::array<bool, 8> present{};
    for (const HistoryItem& item : snapshot.recorded) {
        const auto source = static_cast<std::size_t>(TrashSources::from(item.sourceModule));
        // An item without a recorded size still raises the count.
        const std::int64_t bytes = item.allocatedSize.value_or(0);
        ++figures.recorded.count;
        figures.recorded.bytes += bytes;
        recordedBySource[source] += bytes;
        present[source] = true;
    }
    // Adding the rows in case order first is what lets the stable sort below settle ties that way.
    for (const TrashSource source : enumCases<TrashSource>()) {
        if (present[static_cast<std::size_t>(source)])
            figures.recorded.sources.emplace_back(source, recordedBySource[static_cast<std::size_t>(source)]);
    }
    std::ranges::stable_sort(figures.recorded.sources, std::ranges::greater{}, &SourceBytes::second);
    return figures;
}

} // namespace kelvarin
