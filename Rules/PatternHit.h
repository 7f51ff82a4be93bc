#pragma once

#include "StorageEngine/NodeID.h"

#include <cstdint>

namespace kelvarin {

// A node some pattern owns, with the position of the nearest enclosing hit in the same list.
struct PatternHit {
    NodeID node;
    std::int64_t owner = 0;
    std::int64_t parent = -1;
    std::int64_t size = 0;

    friend bool operator==(const PatternHit&, const PatternHit&) = default;
};

} // namespace kelvarin
