#pragma once

#include "Cleanup/CleanupReason.h"
#include "Cleanup/TrashEmptier.h"
#include "Features/Trash/TrashSource.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the Trash page draws, worked out apart from the views so tables can test it.
namespace kelvarin::TrashPresentation {

// Which of the page's five displays shows.
enum class Display { failed, loading, gate, page, empty };

// `loaded` false: no read has finished yet.
Display display(bool failed, bool loaded, const TrashSnapshot& snapshot, bool hasEntries);

// The ring's order of sources, which is not their declared order.
inline constexpr std::array<TrashSource, 8> ringOrder{
    TrashSource::largeFiles, TrashSource::duplicates,    TrashSource::applications, TrashSource::leftovers,
    TrashSource::developer,  TrashSource::systemCleanup, TrashSource::review,       TrashSource::other};

// The gap of the track's colour left after each arc, as a fraction of the circle.
inline constexpr double ringGap = 0.006;

struct Segment {
    TrashSource source;
    double start = 0;
    double end = 0;
    // Where the arc is drawn to: a gap short of its end, never before its start.
    double drawnEnd() const { return end - ringGap > start ? end - ringGap : start; }
    friend bool operator==(const Segment&, const Segment&) = default;
};
std::vector<Segment> segments(const TrashFigures& figures);
// The sources with bytes, in ring order; `other` always.
std::vector<SourceBytes> legend(const TrashFigures& figures);

// A row of a readout list: the gate's disks and sources.
struct ReadoutRow {
    std::string id;
    std::string title;
    std::optional<std::int64_t> bytes; // none: no value shown
    double share = 0;
    std::string tint; // palette category; empty: none
    bool locked = false;
    friend bool operator==(const ReadoutRow&, const ReadoutRow&) = default;
};
// "Trash by disk": one row per volume, then "Other items".
std::vector<ReadoutRow> byDisk(const TrashSnapshot& snapshot);
// "By source" of what the history recorded in folders that could not be read.
std::vector<ReadoutRow> recordedSources(const RecordedSummary& summary);

// What the report after a deletion shows.
struct Outcome {
    std::int64_t freedBytes = 0;
    std::int64_t keptBytes = 0;
    std::int64_t total = 1; // never below 1
    double fraction = 0;
};
Outcome outcome(const TrashDeletionReport& report);
std::string_view reasonText(CleanupReason::Code code);

// The "Other items" section shows this many rows; the rest go to one line.
inline constexpr std::size_t otherRows = 6;
struct Overflow {
    std::int64_t count = 0;
    std::int64_t bytes = 0;
};
Overflow overflow(const TrashEntryRefs& others);
// The waiting line's size: what the history recorded.
std::int64_t waitingBytes(const std::vector<HistoryItem>& waiting);

// The shown name of an entry: the one it had before it was moved, else its name in the Trash.
std::string shownName(const TrashEntry& entry);
// Why an entry we moved cannot be checked here; empty when it can, and for entries not ours.
std::string_view heldBack(const TrashEntry& entry);

// A badge's symbol size for its side.
inline constexpr double badgeSymbolSize(double side) {
    return side * 0.4;
}

} // namespace kelvarin::TrashPresentation
