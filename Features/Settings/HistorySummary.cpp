#include "Features/Settings/HistorySummary.h"

#include "Cleanup/AvailabilityChecker.h"
#include "Cleanup/HistoryErrorText.h"
#include "Cleanup/ItemDate.h"
#include "Cleanup/VolumeIdentity.h"
#include "Features/Resources/PutBackRule.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <unordered_set>

namespace kelvarin {

namespace {

// Items with these statuses keep their cleanup in the history whatever its age.
bool keepsCleanup(ItemStatus status) {
    return status == ItemStatus::trashed || status == ItemStatus::unknown || status == ItemStatus::deleting ||
           status == ItemStatus::pending;
}

} // namespace

HistoryResult<HistorySummary> HistorySummary::summarize(HistoryStore& store) {
    TrashLocator locator;
    // One reading of the mount table for the whole look, not one per item.
    auto mounted = std::make_shared<const std::set<std::string>>(VolumeIdentity::mountedVolumeUUIDs());
    locator.mountedOverride = [mounted](const std::string& uuid) { return mounted->contains(uuid); };
    const double now = ItemDate::fromTimePoint(std::chrono::system_clock::now());
    auto checked = AvailabilityChecker{store, FileIdentityReader{}, locator}.check(now);
    if (!checked)
        return std::unexpected(checked.error());
    return summarize(store, checked->untold);
}

HistoryResult<HistorySummary> HistorySummary::summarize(HistoryStore& store,
                                                        const std::vector<Uuid>& untold) {
    const std::unordered_set<Uuid> untoldIDs(untold.begin(), untold.end());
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
        bool anyTrashed = false;
        bool kept = false;
        for (const HistoryItem& item : *items) {
            kept = kept || keepsCleanup(item.status);
            anyTrashed = anyTrashed || item.status == ItemStatus::trashed;
            if (!PutBackRule::canPutBack(item, untoldIDs.contains(item.id)))
                continue;
            anyInTrash = true;
            summary.restorableBytes += PutBackRule::size(item);
        }
        if (anyInTrash)
            ++summary.inTrash;
        if (anyTrashed)
            ++summary.keptInTrash;
        if (!kept)
            ++summary.forgettable;
    }
    return summary;
}

std::string historyReadFailure(const HistoryStoreError& error) {
    // A disk found full is said in the system's words, with the history's place.
    if (const DatabaseError* database = error.database(); database && database->isDiskFull())
        return describe(error);
    if (const DatabaseError* database = error.database(); database && !database->message.empty())
        return database->message;
    return "The cleanup history could not be read.";
}

} // namespace kelvarin
