#pragma once

#include "StorageEngine/PreviewFolder.h"

#include <cstdint>
#include <vector>

namespace kelvarin {

// How a listing reported to the preview ended.
enum class PreviewOutcome { listed, unreadable, partial };

// One listing's report to the live preview.
struct PreviewUpdate {
    std::int32_t slot = 0;
    // Whether the entry at `slot` stands for the listed folder itself.
    bool ownsSlot = false;
    std::int64_t allocated = 0;
    std::int64_t files = 0;
    PreviewOutcome outcome = PreviewOutcome::listed;
    bool hasUnreadableEntries = false;
    // Only filled by listings whose depth is below the recorder's maxDepth.
    std::vector<PreviewFolder> folders;
    std::int64_t subfolderJobs = 0;

    friend bool operator==(const PreviewUpdate&, const PreviewUpdate&) = default;
};

} // namespace kelvarin
