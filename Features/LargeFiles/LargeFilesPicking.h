#pragma once

#include "Cleanup/ReviewItem.h"
#include "Features/LargeFiles/LargeFilesReport.h"
#include "Rules/CleanupRule.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace kelvarin {

class ScanTree;

// Turns checked files into Review items under the hand-pick rule, keeping only the items that
// still describe the file the user saw. Reads the disk: never on the main thread.
namespace LargeFilesPicking {

struct Result {
    std::vector<ReviewItem> items;
    std::int64_t rejected = 0; // files handed in that did not become an item

    friend bool operator==(const Result&, const Result&) = default;
};

Result pick(const std::vector<LargeFile>& files, const CleanupRule& rule, const ScanTree& tree,
            std::chrono::system_clock::time_point scannedAt);

} // namespace LargeFilesPicking

} // namespace kelvarin
