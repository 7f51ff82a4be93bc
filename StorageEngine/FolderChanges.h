#pragma once

#include "StorageEngine/WatchRescanReason.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

// The folders of a scanned tree whose contents must be listed again, with the bookkeeping that
// says whether they can be trusted: a reason for a full rescan instead, the event ids covered and
// the streams whose events were lost.
struct FolderChanges {
    enum class Depth { shallow, deep };

    // Absolute paths in the scan's own path space, never device-relative.
    std::map<std::string, Depth> folders;
    // The first reason set is kept.
    std::optional<WatchRescanReason> fullRescan;
    std::uint64_t highestEventID = 0;
    // Every event up to this id is known to be included.
    std::optional<std::uint64_t> safeEventID;
    // Ascending, without duplicates.
    std::vector<std::int64_t> lostStreams;

    // A deep entry stays deep; otherwise the path takes the given depth.
    void insert(const std::string& path, Depth depth);
    void requestFullRescan(const WatchRescanReason& reason);
    void addLostStream(std::int64_t index);
    // No folders and no reason; event ids and lost streams do not count.
    bool isEmpty() const { return folders.empty() && !fullRescan; }
    void merge(const FolderChanges& other);

    friend bool operator==(const FolderChanges&, const FolderChanges&) = default;
};

} // namespace kelvarin
