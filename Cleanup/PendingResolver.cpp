#include "Cleanup/PendingResolver.h"

#include "Cleanup/CleanupReason.h"

#include <set>

namespace kelvarin {

std::optional<ItemOutcome> PendingResolver::outcome(const HistoryItem& item) const {
    using Code = CleanupReason::Code;
    if (!locator.isMounted(item.identity.volumeUUID))
        return std::nullopt;
    if (item.action == "toolCommand")
        return ItemOutcome::unknown(std::string(name(Code::interruptedToolCommand)));
    const auto there = reader.measure(item.originalPath);
    if (there && *there && (*there)->identity.isSameFile(item.identity))
        return ItemOutcome::skipped(std::string(name(Code::interruptedNotMoved)));
    if (auto found = locator.findInTrash(item.identity, item.originalPath))
        return ItemOutcome::unknown(CleanupReason{Code::interruptedFoundInTrash, *found}.description(),
                                    *found);
    return ItemOutcome::unknown(std::string(name(Code::interruptedCheckTrash)));
}

HistoryResult<PendingResolver::Resolution> PendingResolver::resolve(double now) {
    Resolution resolution;
    std::set<Uuid> waiting;

    auto pending = store.pendingItems();
    if (!pending)
        return std::unexpected(pending.error());
    for (const auto& item : *pending) {
        const auto decided = outcome(item);
        if (!decided) {
            waiting.insert(item.sessionID);
            resolution.unresolved.push_back(item);
            continue;
        }
        auto recorded = store.recordOutcome(*decided, item.id, now);
        if (!recorded)
            return std::unexpected(recorded.error());
        resolution.resolved.push_back(std::move(*recorded));
    }

    auto deleting = store.deletingItems();
    if (!deleting)
        return std::unexpected(deleting.error());
    for (const auto& item : *deleting) {
        if (!item.trashPath || !locator.isMounted(item.identity.volumeUUID)) {
            resolution.unresolved.push_back(item);
            continue;
        }
        const auto copy = reader.measure(*item.trashPath);
        if (!copy) {
            resolution.unresolved.push_back(item);
            continue;
        }
        auto settled = (*copy && (*copy)->identity == item.identity)
                           ? store.markTrashed(item.id, name(CleanupReason::Code::interruptedNotDeleted), now)
                           : store.markDeleted(item.id, now);
        if (!settled)
            return std::unexpected(settled.error());
        resolution.resolved.push_back(std::move(*settled));
    }

    auto open = store.unfinishedSessions();
    if (!open)
        return std::unexpected(open.error());
    for (const auto& session : *open) {
        if (waiting.contains(session.id))
            continue;
        auto closed = store.finishSession(session.id, now, true);
        if (!closed)
            return std::unexpected(closed.error());
        resolution.closedSessions.push_back(std::move(*closed));
    }
    return resolution;
}

} // namespace kelvarin
