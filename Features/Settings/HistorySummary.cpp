#include "Features/Settings/HistorySummary.h"

#include <algorithm>

namespace kelvarin {

namespace {

// What Recovery can put back: an item whose move is in doubt counts only when it has a place in the
// Trash, so a tool's object left unknown after its command counts nowhere.
bool stillInTrash(const HistoryItem& item) {
    return item.status == ItemStatus::trashed || (item.status == ItemStatus::unknown && item.trashPath);
}

// Items with these statuses keep their cleanup in the history whatever its age.
bool keepsCleanup(ItemStatus status) {
    return status == ItemStatus::trashed || status == ItemStatus::unknown || status == ItemStatus::deleting ||
           status == ItemStatus::pending;
}

} // namespace

HistoryResult<HistorySummary> HistorySummary::summarize(HistoryStore& store) {
    auto sessions = store.sessions();
    if (!sessions)
        return std::unexpected(sessions.error());
    HistorySummary summary;
    for (const HistorySession& session : *sessions) {
        if (!session.finishedAt)
            continue;
        auto items = store.items(session.id);
        if (!items)
            return std::unexpected(items.error());
        ++summary.cleanups;
        summary.oldest = summary.oldest ? std::min(*summary.oldest, session.startedAt) : session.startedAt;
        bool anyInTrash = false;
        bool kept = false;
        for (const HistoryItem& item : *items) {
            kept = kept || keepsCleanup(item.status);
            if (!stillInTrash(item))
                continue;
            anyInTrash = true;
            summary.restorableBytes += item.allocatedSize.value_or(item.identity.size);
        }
        if (anyInTrash)
            ++summary.inTrash;
        if (!kept)
            ++summary.forgettable;
    }
    return summary;
}

std::string historyReadFailure(const HistoryStoreError& error) {
    if (const DatabaseError* database = error.database(); database && !database->message.empty())
        return database->message;
    return "The cleanup history could not be read.";
}

} // namespace kelvarin
