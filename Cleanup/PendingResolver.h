#pragma once

#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/TrashLocator.h"
#include "Persistence/HistoryStore.h"

#include <optional>
#include <vector>

namespace kelvarin {

// Settles what a stopped run or deletion left between its two history writes, from the disk.
struct PendingResolver {
    struct Resolution {
        std::vector<HistoryItem> resolved;
        std::vector<HistoryItem> unresolved;
        std::vector<HistorySession> closedSessions;
        friend bool operator==(const Resolution&, const Resolution&) = default;
    };

    HistoryStore& store;
    FileIdentityReader reader;
    TrashLocator locator;

    HistoryResult<Resolution> resolve(double now);
    // The outcome for one pending item; none while its volume is not mounted.
    std::optional<ItemOutcome> outcome(const HistoryItem& item) const;

private:
    // Removes what is left of a `deleting` folder at its Trash path, and its trash info.
    void finishRemoval(const HistoryItem& item) const;
};

} // namespace kelvarin
