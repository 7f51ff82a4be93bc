#pragma once

#include "StorageEngine/NodeFlags.h"
#include "StorageEngine/SaturatingAdd.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kelvarin {

// The one node that stands for a folder's files below the small-file threshold. The full scan and
// the incremental update fold alike, so an updated folder matches a freshly scanned one.
struct SmallFileAggregate {
    bool exists = false;
    NodeFlags flags;
    std::int64_t allocated = 0;
    std::int64_t logical = 0;
    std::uint32_t items = 0;
    std::int64_t modified = 0;

    bool isFull() const { return items == std::numeric_limits<std::uint32_t>::max(); }

    // Only the shared-blocks mark of an entry survives folding; the newest time wins.
    void add(NodeFlags entryFlags, std::int64_t entryAllocated, std::int64_t entryLogical,
             std::int64_t modificationTime) {
        if (!exists) {
            exists = true;
            flags = NodeFlags::ofKind(NodeKind::file) | NodeFlags::aggregate;
        }
        allocated = saturatingAdd(allocated, entryAllocated);
        logical = saturatingAdd(logical, entryLogical);
        items += 1;
        flags |= entryFlags & NodeFlags::mayShareBlocks;
        modified = std::max(modified, modificationTime);
    }
};

} // namespace kelvarin
