#pragma once

#include "Persistence/HistoryStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

// What the History pane tells about the cleanup history. Cleanups still running count nowhere.
struct HistorySummary {
    std::int64_t cleanups = 0;        // finished cleanups remembered
    std::int64_t inTrash = 0;         // finished cleanups with an item that can be put back
    std::int64_t restorableBytes = 0; // size of those items
    std::optional<double> oldest;     // start of the oldest finished cleanup (seconds since 2001)
    std::int64_t forgettable = 0;     // finished cleanups that clearing the history forgets now
    std::int64_t keptInTrash =
        0; // finished cleanups with a copy in the Trash, told or not: clearing keeps them

    friend bool operator==(const HistorySummary&, const HistorySummary&) = default;

    // Looks at the Trash as Recovery does before it counts (AvailabilityChecker: what left it is
    // recorded so, and a copy nothing ties to its item is told apart), so both say alike what can be
    // put back; then reads every session and its items. The first error ends it.
    static HistoryResult<HistorySummary> summarize(HistoryStore& store);
    // Reads every session and its items; `untold` are the items whose copy in the Trash the last look
    // could not tell from a look-alike. The first read error ends it.
    static HistoryResult<HistorySummary> summarize(HistoryStore& store, const std::vector<Uuid>& untold);
};

// The text the History pane shows for a history it could not read or write: the database's own, or
// for a disk found full the cleaner's `describe`, which says so with the history's place.
std::string historyReadFailure(const HistoryStoreError& error);

} // namespace kelvarin
