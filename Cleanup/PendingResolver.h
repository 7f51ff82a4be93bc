#pragma once

#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/TrashLocator.h"
#include "Persistence/HistoryStore.h"

#include <optional>
#include <vector>

namespace kelvarin {

// Settles what a stopped run, put back or deletion left between its two history writes, from the
// disk. A run or put back stopped between the link and the unlink of a move without exclusive
// renames leaves one file under two names (one of them perhaps already its hidden retiring name);
// settling leaves it one: a clean not moved keeps its name where it was, a moved one its name in
// the Trash, a put back is finished where it went. A folder's clean stopped after the empty folder
// it moves over was made in the Trash leaves that folder, which goes with its info. A folder's
// deletion stopped half-way leaves it partly emptied, which goes with its info where its file number
// ties it to the row, or where the disk numbers each name on its own, the info the program wrote.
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

    // `resolved` holds the formerly pending items, then the formerly deleting ones, then the items
    // whose stopped put back was finished (now restored).
    HistoryResult<Resolution> resolve(double now);
    // The outcome for one pending item; none while its volume is not mounted.
    std::optional<ItemOutcome> outcome(const HistoryItem& item) const;

private:
    // The outcome of a pending item still at its original path, its second name in the Trash gone.
    ItemOutcome withoutSecondName(const HistoryItem& item, ItemOutcome notMoved) const;
    // Removes the hidden name a moved item's original name passed through, where it is still the
    // item's second name.
    void dropRetiredName(const HistoryItem& item) const;
    // Finishes the put backs that stopped with the item under both names, and records them.
    HistoryResult<std::vector<HistoryItem>> finishPutBacks(double now);
    // Removes what is left of a `deleting` folder at its Trash path, and its trash info; whether
    // they went.
    bool finishRemoval(const HistoryItem& item) const;
};

} // namespace kelvarin
