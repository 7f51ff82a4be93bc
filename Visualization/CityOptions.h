#pragma once

#include <cstdint>

namespace kelvarin {

// The shape of the layout; the Overview builds every city with the defaults.
struct CityOptions {
    double width = 160.0;
    double depth = 100.0;
    double minimumSide = 0.16; // a block narrower than this after its own inset is not drawn
    double openSide = 0.8;     // a folder opens into a district only from this side on
    std::int64_t maximumDepth = 14;
    float plinthHeight = 0.12f;
    double maximumHeight = 14.0; // added to the base height of the largest building
    friend bool operator==(const CityOptions&, const CityOptions&) = default;
};

} // namespace kelvarin
