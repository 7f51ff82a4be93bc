#include "Cleanup/TrashCopyTie.h"

#include "Cleanup/ItemDate.h"
#include "Cleanup/TrashLocator.h"
#include "FileSystemPrimitives/PathNormalisation.h"
#include "FileSystemPrimitives/SystemTrash.h"

#include <cmath>
#include <filesystem>
#include <vector>

namespace kelvarin::TrashCopyTie {

namespace {

// A tick is 10 ms at most; a busy virtual machine may run its ticks late. A row made later in its
// second still has no info dated the second before.
constexpr double coarseClockLag = 0.5;

} // namespace

bool holds(const HistoryItem& item, const TrashEnvironment& environment) {
    if (!item.trashPath)
        return false;
    const std::string recorded = normalizedPath(*item.trashPath);
    // Its Trash is found once for the spelling and the reading.
    const SystemTrash::HeldFolders trashFolders;
    const auto path = SystemTrash::trashInfoPathFor(item.originalPath, recorded, environment);
    if (!path)
        return false;
    const auto text = SystemTrash::readTrashInfo(recorded, environment);
    if (!text)
        return false;
    // The date is written in whole seconds, cut, from the system's coarse clock, which lags the
    // finer one the history's dates come from by up to a tick: an info written right after a row
    // made in the first moments of a second may carry the second before.
    const double made = std::floor(item.createdAt + ItemDate::referenceOffset - coarseClockLag);
    const double changed = item.updatedAt + ItemDate::referenceOffset;
    const bool pending = item.status == ItemStatus::pending;
    // Read in the zone it was written in where the row keeps it, whatever the computer's zone is
    // now; a row recorded before that was kept reads it in the zone of the day.
    std::vector<std::time_t> moments;
    if (item.trashInfoZone) {
        if (const auto moment = SystemTrash::trashInfoTime(*text, *path, *item.trashInfoZone))
            moments.push_back(*moment);
    } else {
        moments = SystemTrash::trashInfoTimes(*text, *path);
    }
    for (const std::time_t moment : moments) {
        const auto written = static_cast<double>(moment);
        if (written >= made && (pending || written <= changed))
            return true;
    }
    return false;
}

bool isAlike(const FileIdentity& recorded, const FileIdentity& found) {
    return found.volumeUUID == recorded.volumeUUID && found.size == recorded.size &&
           found.modificationDate == recorded.modificationDate;
}

Verdict atRecordedPath(const HistoryItem& item, const FileIdentity& found,
                       const TrashEnvironment& environment) {
    if (!item.trashPath || !TrashLocator::numbersEachName(*item.trashPath, environment))
        return found == item.identity ? Verdict::item : Verdict::other;
    // Even the recorded number proves nothing here: a new mount numbers names from the start again.
    if (!isAlike(item.identity, found))
        return Verdict::other;
    return holds(item, environment) ? Verdict::item : Verdict::untold;
}

bool removeOrphanInfo(const HistoryItem& item, const TrashEnvironment& environment) {
    if (!item.trashPath)
        return false;
    const std::string recorded = normalizedPath(*item.trashPath);
    if (TrashLocator::numbersEachName(std::filesystem::path(recorded).parent_path().string()) &&
        !holds(item, environment))
        return false;
    return SystemTrash::removeOrphanInfo(recorded, environment);
}

} // namespace kelvarin::TrashCopyTie
