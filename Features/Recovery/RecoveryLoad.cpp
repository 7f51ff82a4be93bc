#include "Features/Recovery/RecoveryLoad.h"

#include "Cleanup/AvailabilityChecker.h"
#include "Cleanup/HistoryErrorText.h"
#include "Cleanup/ItemDate.h"
#include "Cleanup/PendingResolver.h"
#include "Cleanup/RenamedCopies.h"
#include "Cleanup/VolumeIdentity.h"
#include "FileSystemPrimitives/SystemTrash.h"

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

namespace {

// The items recorded gone because what the Trash held for them was no longer the copy moved
// (trashCopyChanged) whose bytes still lie there: a file at the recorded name with the copy's file
// number, written to since, or any file there where the disk numbers each name on its own, which
// nothing tells apart; or the copy renamed there. One on a disk away stays as last seen. The rest
// were another file or were emptied since.
HistoryResult<std::vector<Uuid>> changedInTrash(HistoryStore& store, const FileIdentityReader& reader,
                                                const TrashLocator& locator) {
    const ItemStatus gone[] = {ItemStatus::unavailable};
    auto items = store.itemsWithStatus(gone);
    if (!items)
        return std::unexpected(items.error());
    std::vector<Uuid> lying;
    const SystemTrash::HeldFolders trashFolders;
    RenamedCopies renamed(locator, reader);
    for (const HistoryItem& item : *items) {
        const auto reason = item.reason ? CleanupReason::parse(*item.reason) : std::nullopt;
        if (!reason || reason->code != CleanupReason::Code::trashCopyChanged || !item.trashPath)
            continue;
        if (!locator.isMounted(item.identity.volumeUUID)) {
            lying.push_back(item.id);
            continue;
        }
        if (const auto copy = reader.measure(*item.trashPath); copy && *copy) {
            if (TrashLocator::numbersEachName(*item.trashPath, locator.environment) ||
                TrashLocator::isRecordedFile(item.identity, (*copy)->identity, *item.trashPath)) {
                lying.push_back(item.id);
                continue;
            }
        }
        if (renamed.find(item).kind != RenamedCopies::Found::Kind::none)
            lying.push_back(item.id);
    }
    return lying;
}

} // namespace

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
    auto changed = changedInTrash(store, input.reader, locator);
    if (!changed)
        return std::unexpected(describe(changed.error()));
    auto entries = RecoveryEntry::entries(*sessions, store, checked->untold, *changed);
    if (!entries)
        return std::unexpected(describe(entries.error()));
    std::vector<RecoveryEntryView> views;
    views.reserve(entries->size());
    for (RecoveryEntry& entry : *entries)
        views.push_back(RecoveryTexts::entryView(std::move(entry), input.texts));
    return views;
}

} // namespace kelvarin::RecoveryLoad
