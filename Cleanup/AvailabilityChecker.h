#pragma once

#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/TrashLocator.h"
#include "Persistence/HistoryStore.h"

#include <vector>

namespace kelvarin {

// Reconciles the history with items that left the Trash without us: emptied, deleted, or put
// back by the file manager; and with items taken for gone whose copy is in the Trash again, at the
// place recorded and still the one moved there (its disk was away, or another stood in its place).
struct AvailabilityChecker {
    struct Changes {
        std::vector<HistoryItem> unavailable;
        std::vector<HistoryItem> restoredOutside;
        std::vector<HistoryItem> foundAgain;
        // Left in the Trash as recorded, but what lies there may be a look-alike nothing the program
        // wrote ties to the item (TrashCopyTie): no put back can prove it the item.
        std::vector<Uuid> untold;
        friend bool operator==(const Changes&, const Changes&) = default;
    };

    HistoryStore& store;
    FileIdentityReader reader;
    TrashLocator locator;

    HistoryResult<Changes> check(double now);
};

} // namespace kelvarin
