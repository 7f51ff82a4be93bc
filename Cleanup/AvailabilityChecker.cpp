#include "Cleanup/AvailabilityChecker.h"

#include "Cleanup/CleanupReason.h"

namespace kelvarin {

HistoryResult<AvailabilityChecker::Changes> AvailabilityChecker::check(double now) {
    using Code = CleanupReason::Code;
    auto items = store.itemsInTrash();
    if (!items)
        return std::unexpected(items.error());
    Changes changes;
    for (const auto& item : *items) {
        if (!item.trashPath || !locator.isMounted(item.identity.volumeUUID))
            continue;
        const auto copy = reader.measure(*item.trashPath);
        if (!copy)
            continue;
        Code reason = Code::trashCopyMissing;
        if (*copy) {
            if ((*copy)->identity == item.identity)
                continue;
            reason = Code::trashCopyChanged;
        }
        const auto original = reader.measure(item.originalPath);
        if (original && *original && (*original)->identity == item.identity) {
            auto restored = store.markRestored(item.id, item.originalPath, now);
            if (!restored)
                return std::unexpected(restored.error());
            changes.restoredOutside.push_back(std::move(*restored));
            continue;
        }
        auto marked = store.markUnavailable(item.id, name(reason), now);
        if (!marked)
            return std::unexpected(marked.error());
        changes.unavailable.push_back(std::move(*marked));
    }
    return changes;
}

} // namespace kelvarin
