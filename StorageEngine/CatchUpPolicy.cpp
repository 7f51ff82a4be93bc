/*
 * Decides whether saved history can be replayed and, while a replay runs, whether to deliver it,
 * give up or read on. The order of the checks sets which rescan reason is reported.
 */
#include "StorageEngine/CatchUpPolicy.h"

namespace kelvarin {

CatchUpPolicy::Decision CatchUpPolicy::decide(const HistoryMark& saved, const HistoryMark& current) const {
    if (!saved.uuid || !current.uuid || saved.eventID == 0)
        return Decision::fullRescan(WatchRescanReason::historyUnavailable());
    if (*saved.uuid != *current.uuid)
        return Decision::fullRescan(WatchRescanReason::historyReplaced());
    if (current.eventID < saved.eventID)
        return Decision::fullRescan(WatchRescanReason::savedEventAhead());
    // The check above keeps this unsigned subtraction from wrapping. A gap of exactly maximumGap
    // is still replayed.
    const std::uint64_t gap = current.eventID - saved.eventID;
    if (gap > maximumGap)
        return Decision::fullRescan(WatchRescanReason::gapTooLarge(gap));
    return Decision::replay(saved.eventID);
}

std::optional<CatchUp> CatchUpPolicy::verdict(const FolderChanges& changes, bool everyStreamFinished,
                                              std::chrono::nanoseconds taken) const {
    if (changes.fullRescan)
        return CatchUp::needsFullRescan(*changes.fullRescan);
    const auto folders = static_cast<std::int64_t>(changes.folders.size());
    if (folders > maximumFolders)
        return CatchUp::needsFullRescan(WatchRescanReason::tooManyChanges(folders));
    // Completion is tested before the deadline, so a replay that finished late still delivers its
    // changes.
    if (everyStreamFinished)
        return CatchUp::changes(changes);
    if (replayDeadline < taken)
        return CatchUp::needsFullRescan(WatchRescanReason::replayTimedOut());
    return std::nullopt;
}

} // namespace kelvarin
