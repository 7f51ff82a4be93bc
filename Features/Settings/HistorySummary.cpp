#include "Features/Settings/HistorySummary.h"

#include <algorithm>

namespace kelvarin {

namespace {

bool stillInTrash(ItemStatus status) {
    return status == ItemStatus::trashed || status == ItemStatus::unknown;
}

// Items with these statuses keep their cleanup in the history whatever its age.
bool keepsCleanup(ItemStatus status) {
    return stillInTrash(status) || status == ItemStatus::deleting || status == ItemStatus::pending;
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
            if (!stillInTrash(item.status))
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
