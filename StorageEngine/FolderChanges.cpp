/*
 * Combines folder changes so that the result does not lose depth, rescan reasons or lost streams.
 */
#include "StorageEngine/FolderChanges.h"

#include <algorithm>

namespace kelvarin {

void FolderChanges::insert(const std::string& path, Depth depth) {
    const auto [at, inserted] = folders.try_emplace(path, depth);
    if (!inserted && at->second != Depth::deep)
        at->second = depth;
}

// Later reasons are dropped, so callers report the most telling one first.
void FolderChanges::requestFullRescan(const WatchRescanReason& reason) {
    if (!fullRescan)
        fullRescan = reason;
}

void FolderChanges::addLostStream(std::int64_t index) {
    // The binary search keeps the list sorted: adding 1 to {0, 2} gives {0, 1, 2}, and adding 2
    // changes nothing.
    const auto at = std::lower_bound(lostStreams.begin(), lostStreams.end(), index);
    if (at == lostStreams.end() || *at != index)
        lostStreams.insert(at, index);
}

void FolderChanges::merge(const FolderChanges& other) {
    for (const auto index : other.lostStreams)
        addLostStream(index);
    for (const auto& [path, depth] : other.folders)
        insert(path, depth);
    if (other.fullRescan && !fullRescan)
        fullRescan = other.fullRescan;
    highestEventID = std::max(highestEventID, other.highestEventID);
    // An unset id on either side leaves the other's value standing.
    if (other.safeEventID)
        safeEventID = safeEventID ? std::max(*safeEventID, *other.safeEventID) : *other.safeEventID;
}

} // namespace kelvarin
