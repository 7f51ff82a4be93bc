#include "Cleanup/AvailabilityChecker.h"

#include "Cleanup/CleanupReason.h"
#include "Cleanup/GroupPace.h"
#include "Cleanup/RenamedCopies.h"
#include "Cleanup/TrashCopyTie.h"
#include "FileSystemPrimitives/SystemTrash.h"

namespace kelvarin {

HistoryResult<AvailabilityChecker::Changes> AvailabilityChecker::check(double now) {
    using Code = CleanupReason::Code;
    Changes changes;
    auto missing = store.itemsMissingFromTrash();
    if (!missing)
        return std::unexpected(missing.error());
    std::vector<Uuid> back;
    {
        const SystemTrash::HeldFolders trashFolders;
        for (const HistoryItem& item : *missing) {
            // Most never come back: a look at the name costs little before the copy is measured.
            if (!item.trashPath || !TrashLocator::itemExists(*item.trashPath) ||
                !locator.isMounted(item.identity.volumeUUID) || !locator.isInTrash(*item.trashPath))
                continue;
            // A verdict for good is taken back only on the proof of what the program wrote: the
            // copy there is the item, and the info beside it still the one written for it.
            const auto copy = reader.measure(*item.trashPath);
            if (copy && *copy &&
                TrashCopyTie::atRecordedPath(item, (*copy)->identity, locator.environment) ==
                    TrashCopyTie::Verdict::item &&
                TrashCopyTie::holds(item, locator.environment))
                back.push_back(item.id);
        }
    }
    auto found = store.markFoundAgain(back, now);
    if (!found)
        return std::unexpected(found.error());
    changes.foundAgain = std::move(*found);

    auto items = store.itemsInTrash();
    if (!items)
        return std::unexpected(items.error());
    GroupPace pace;
    RenamedCopies renamed(locator, reader);
    // Changes are written per group as they are decided; a failure keeps the groups written.
    for (std::size_t next = 0; next < items->size();) {
        std::vector<RestoredUpdate> restored;
        std::vector<ReasonUpdate> unavailable;
        // Each Trash is found once a group for the infos read and removed there.
        const SystemTrash::HeldFolders trashFolders;
        next = pace.decideGroup(next, items->size(), [&](std::size_t i) {
            const HistoryItem& item = (*items)[i];
            if (!item.trashPath || !locator.isMounted(item.identity.volumeUUID))
                return;
            const auto copy = reader.measure(*item.trashPath);
            if (!copy)
                return;
            // Still there; or a file alike that nothing ties to the item, which may be its copy:
            // no verdict for good from a look at it.
            if (*copy) {
                const auto verdict =
                    TrashCopyTie::atRecordedPath(item, (*copy)->identity, locator.environment);
                if (verdict == TrashCopyTie::Verdict::untold)
                    changes.untold.push_back(item.id);
                if (verdict != TrashCopyTie::Verdict::other)
                    return;
            }
            // Renamed inside the Trash: still there, and the Trash page lists it as ours.
            using Found = RenamedCopies::Found::Kind;
            const Found lying = renamed.find(item).kind;
            if (lying == Found::untold)
                changes.untold.push_back(item.id);
            if (lying == Found::renamed || lying == Found::untold)
                return;
            Code reason = Code::trashCopyChanged;
            // Renamed there and changed since: still in the Trash, not emptied.
            if (!*copy && lying != Found::changed) {
                reason = Code::trashCopyMissing;
                // A put back stopped between its rename and the info's removal.
                TrashCopyTie::removeOrphanInfo(item, locator.environment);
            }
            // A put back into a chosen place records that place before it moves the item.
            bool found = false;
            for (const std::string* place :
                 {item.restoredPath ? &*item.restoredPath : nullptr, &item.originalPath}) {
                if (place == nullptr || found)
                    continue;
                // The very file recorded: where the disk numbers each name on its own, a file alike
                // there may be a copy the user made, and nothing the program wrote is left to tell.
                const auto there = reader.measure(*place);
                if (there && *there && (*there)->identity == item.identity) {
                    restored.push_back({item.id, *place});
                    found = true;
                }
            }
            if (!found)
                unavailable.push_back({item.id, std::string(name(reason))});
        });
        auto back = store.markRestored(restored, now);
        if (!back)
            return std::unexpected(back.error());
        auto gone = store.markUnavailable(unavailable, now);
        if (!gone)
            return std::unexpected(gone.error());
        changes.restoredOutside.insert(changes.restoredOutside.end(), back->begin(), back->end());
        changes.unavailable.insert(changes.unavailable.end(), gone->begin(), gone->end());
    }
    return changes;
}

} // namespace kelvarin
