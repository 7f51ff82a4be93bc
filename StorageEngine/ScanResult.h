#pragma once

#include "StorageEngine/HardLinkIndex.h"
#include "StorageEngine/InaccessibleItem.h"
#include "StorageEngine/ScanConfiguration.h"
#include "StorageEngine/ScanTree.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

// What a finished scan hands back. Immutable once made: replaced, never edited in place.
struct ScanResult {
    ScanTree tree;
    ScanConfiguration configuration{std::string(), 1'000'000, 1};
    // Sorted by path, ascending.
    std::vector<InaccessibleItem> inaccessible;
    // Mount points met below the root (not entered), sorted ascending.
    std::vector<std::string> mountPoints;
    // The scan was cancelled before every folder was listed to its end.
    bool isPartial = false;
    std::chrono::system_clock::time_point startedAt;
    std::chrono::nanoseconds duration{0};
    std::int64_t fileCount = 0;
    std::int64_t directoryCount = 0;
    // A full scan always fills it; without it an incremental update falls back to a full scan.
    std::optional<HardLinkIndex> hardLinks;
};

} // namespace kelvarin
