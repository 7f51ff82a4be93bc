#pragma once

#include "Rules/SystemDataRule.h"
#include "StorageEngine/NodeID.h"

#include <cstdint>
#include <vector>

namespace kelvarin {

// The named System Data places found in a scan, in walk order, each with its full size and its
// size net of the places directly nested in it.
struct SystemDataClassification {
    struct Place {
        NodeID node;
        SystemDataRule rule;
        std::int64_t size = 0;
        std::int64_t bytes = 0;

        friend bool operator==(const Place&, const Place&) = default;
    };

    std::vector<Place> places;

    friend bool operator==(const SystemDataClassification&, const SystemDataClassification&) = default;
};

} // namespace kelvarin
