#pragma once

#include "StorageEngine/NodeID.h"
#include "Visualization/CityCategory.h"
#include "Visualization/CityMath.h"
#include "Visualization/GroundRect.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kelvarin {

// One folder laid out as a district: its ground, the plinth it stands on and its colour.
struct CityDistrict {
    GroundRect rect;
    NodeID node{};
    std::int64_t depth = 0;
    std::optional<std::int64_t> parent; // none only for the root district
    float top = 0;                      // the base it stands on plus the plinth height
    std::int64_t size = 0;
    CityCategory category;
    friend bool operator==(const CityDistrict&, const CityDistrict&) = default;
};

// One box the renderer draws.
struct CityBlock {
    enum class Kind : std::uint8_t { plinth = 0, building = 1 };
    GroundRect rect;
    float base = 0;
    float height = 0; // unscaled; the scene's height scale applies to buildings when drawn
    CityCategory category;
    std::int64_t district = 0; // for a plinth: the district it is the plinth of
    NodeID node{};
    Kind kind = Kind::building;
    std::int64_t size = 0;
    friend bool operator==(const CityBlock&, const CityBlock&) = default;
};

// A laid-out city. Districts are in depth-first pre-order, root first, and each district's plinth
// is appended with it, before any block of its contents. The empty city has a zero extent.
struct City {
    std::vector<CityDistrict> districts;
    std::vector<CityBlock> blocks;
    GroundRect extent;

    std::optional<std::int64_t> districtIndex(NodeID node) const;
    // The centre of a district's ground at the height of its top; the index must be valid.
    Vec3 anchor(std::int64_t district) const;
    // The block a ray meets first (the earlier block on a tie); buildings at full height times
    // heightScale.
    std::optional<std::int64_t> hitBlock(Vec3 origin, Vec3 direction, float heightScale) const;
    friend bool operator==(const City&, const City&) = default;
};

} // namespace kelvarin
