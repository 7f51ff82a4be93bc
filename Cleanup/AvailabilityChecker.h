#pragma once

#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/TrashLocator.h"
#include "Persistence/HistoryStore.h"

#include <vector>

namespace kelvarin {

// Reconciles the history with items that left the Trash without us: emptied, deleted, or put
// back by the file manager.
struct AvailabilityChecker {
    struct Changes {
        std::vector<HistoryItem> unavailable;
        std::vector<HistoryItem> restoredOutside;
        friend bool operator==(const Changes&, const Changes&) = default;
    };

    HistoryStore& store;
    FileIdentityReader reader;
    TrashLocator locator;

    HistoryResult<Changes> check(double now);
};

} // namespace kelvarin
