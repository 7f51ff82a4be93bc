#include "Features/Recovery/RecoveryLoad.h"

#include "Cleanup/AvailabilityChecker.h"
#include "Cleanup/HistoryErrorText.h"
#include "Cleanup/ItemDate.h"
#include "Cleanup/PendingResolver.h"
#include "Cleanup/VolumeIdentity.h"

#include <memory>
#include <set>

namespace kelvarin::RecoveryLoad {

TrashLocator withMountsReadOnce(TrashLocator locator) {
    if (locator.mountedOverride)
        return locator;
    auto mounted = std::make_shared<const std::set<std::string>>(VolumeIdentity::mountedVolumeUUIDs());
    locator.mountedOverride = [mounted](const std::string& uuid) { return mounted->contains(uuid); };
    return locator;
}

std::expected<std::vector<RecoveryEntryView>, std::string> run(HistoryStore& store, const Input& input) {
    const double now = input.texts.now;
    const TrashLocator locator = withMountsReadOnce(input.locator);
    if (auto resolved = PendingResolver{store, input.reader, locator}.resolve(now); !resolved)
        return std::unexpected(describe(resolved.error()));
    auto checked = AvailabilityChecker{store, input.reader, locator}.check(now);
    if (!checked)
        return std::unexpected(describe(checked.error()));
    if (input.keptDays) {
        if (auto pruned = store.pruneSessions(ItemDate::minusDays(now, *input.keptDays)); !pruned)
            return std::unexpected(describe(pruned.error()));
    }
    auto sessions = store.sessions();
    if (!sessions)
        return std::unexpected(describe(sessions.error()));
    auto entries = RecoveryEntry::entries(*sessions, store, checked->untold);
    if (!entries)
        return std::unexpected(describe(entries.error()));
    std::vector<RecoveryEntryView> views;
    views.reserve(entries->size());
    for (RecoveryEntry& entry : *entries)
        views.push_back(RecoveryTexts::entryView(std::move(entry), input.texts));
    return views;
}

} // namespace kelvarin::RecoveryLoad
