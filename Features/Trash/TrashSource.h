#pragma once

#include "Cleanup/TrashReader.h"
#include "FileSystemPrimitives/EnumText.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvarin {

// The screen an item was sent to the Trash from; `other` for what we did not move.
enum class TrashSource {
    largeFiles,
    applications,
    developer,
    systemCleanup,
    leftovers,
    duplicates,
    review,
    other
};

template <>
inline constexpr auto enumNames<TrashSource> = nameTable<TrashSource>({
    {TrashSource::largeFiles, "largeFiles"},
    {TrashSource::applications, "applications"},
    {TrashSource::developer, "developer"},
    {TrashSource::systemCleanup, "systemCleanup"},
    {TrashSource::leftovers, "leftovers"},
    {TrashSource::duplicates, "duplicates"},
    {TrashSource::review, "review"},
    {TrashSource::other, "other"},
});

namespace TrashSources {

// By the section code stored with the history item; never `other`.
TrashSource from(std::string_view sourceModule);
// The entry's source: its owner's, else `other`.
TrashSource of(const TrashEntry& entry);
std::string_view title(TrashSource source);
// The palette category whose colour the source takes; empty for `other` (neutral step 5).
std::string_view tint(TrashSource source);
std::string_view symbol(TrashSource source);

} // namespace TrashSources

using SourceBytes = std::pair<TrashSource, std::int64_t>;

// The history items recorded in Trash folders that could not be read.
struct RecordedSummary {
    std::int64_t count = 0;
    std::int64_t bytes = 0;
    std::vector<SourceBytes> sources; // largest first, ties in case order; never `other`
    friend bool operator==(const RecordedSummary&, const RecordedSummary&) = default;
};

// Entries of one snapshot by reference: a Trash of a hundred thousand entries is never copied.
using TrashEntryRefs = std::vector<const TrashEntry*>;

// What the Trash page shows of one snapshot, computed once per snapshot off the main thread.
struct TrashFigures {
    std::shared_ptr<const TrashSnapshot> snapshot; // holds what `mine` and `others` point into
    TrashEntryRefs mine;                           // owned, largest first
    TrashEntryRefs others;                         // not owned, largest first
    std::int64_t trashBytes = 0;
    std::int64_t mineBytes = 0;
    std::int64_t othersBytes = 0;
    std::int64_t selectableBytes = 0; // mine whose owner is still recorded as in the Trash
    std::int64_t selectableCount = 0;
    std::array<std::int64_t, 8> bytesBySource{};
    std::vector<std::int64_t> volumeBytes; // per volume of the snapshot, in its order
    RecordedSummary recorded;

    static TrashFigures of(std::shared_ptr<const TrashSnapshot> snapshot);
    static TrashFigures of(TrashSnapshot snapshot) {
        return of(std::make_shared<const TrashSnapshot>(std::move(snapshot)));
    }
    std::int64_t bytes(TrashSource source) const { return bytesBySource[static_cast<std::size_t>(source)]; }
};

// Whether the page may check, delete and put back the entry: we moved it, and the history records
// it as moved to the Trash, under whatever name it lies there.
bool isSelectable(const TrashEntry& entry);

} // namespace kelvarin
