#pragma once

#include "StorageEngine/NodeID.h"
#include "StorageEngine/ScanResult.h"
#include "StorageEngine/UpdateStatistics.h"

#include <vector>

namespace kelvarin {

// A successful incremental update.
struct ScanUpdate {
    // The new tree grows by a delta fragment and counts its dead nodes; the base is untouched.
    ScanResult result;
    // Folders whose contents were listed anew, ascending.
    std::vector<NodeID> relistedRoots;
    UpdateStatistics statistics;
    // The result carries so many appended or dead nodes that it should be compacted.
    bool shouldCompact = false;
};

} // namespace kelvarin
