#pragma once

#include "Rules/CleanupRule.h"
#include "StorageEngine/NodeID.h"

#include <cstdint>

namespace kelvarin {

// The folder in a tree where an outside tool keeps the objects of one object rule.
struct ObjectAnchor {
    CleanupRule rule;
    NodeID node;
    std::int64_t allocatedSize = 0;

    friend bool operator==(const ObjectAnchor&, const ObjectAnchor&) = default;
};

} // namespace kelvarin
