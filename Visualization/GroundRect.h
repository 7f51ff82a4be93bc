#pragma once

#include <algorithm>

namespace kelvarin {

// A rectangle on the city's ground plane, in world units.
struct GroundRect {
    double x = 0;
    double z = 0;
    double width = 0;
    double depth = 0;
    friend bool operator==(const GroundRect&, const GroundRect&) = default;

    double shorterSide() const { return std::min(width, depth); }
    // Each axis moves in by at most half its extent, so the result never turns inside out.
    GroundRect inset(double amount) const {
        const double ix = std::min(width / 2, amount);
        const double iz = std::min(depth / 2, amount);
        return {x + ix, z + iz, width - 2 * ix, depth - 2 * iz};
    }
};

} // namespace kelvarin
