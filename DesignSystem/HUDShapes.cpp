/*
 * Computes outlines, scan lines and bar shares from the arguments alone, with y growing downwards.
 */
#include "DesignSystem/HUDShapes.h"

#include <algorithm>
#include <cmath>

namespace kelvarin {

std::vector<Point> chamferPath(const Rect& r, double cut) {
    // A 100 by 20 rectangle asked for a cut of 15 gets 10, half its height. A negative cut gives
    // 0, and the points then coincide in pairs at the two cut corners.
    const double c = std::max(0.0, std::min({cut, r.width / 2, r.height / 2}));
    return {{r.x + c, r.y},           {r.maxX(), r.y}, {r.maxX(), r.maxY() - c},
            {r.maxX() - c, r.maxY()}, {r.x, r.maxY()}, {r.x, r.y + c}};
}

std::vector<std::vector<Point>> cornerBrackets(const Rect& r, double l) {
    return {
        {{r.x + l, r.y}, {r.x, r.y}, {r.x, r.y + l}},
        {{r.maxX() - l, r.y}, {r.maxX(), r.y}, {r.maxX(), r.y + l}},
        {{r.x + l, r.maxY()}, {r.x, r.maxY()}, {r.x, r.maxY() - l}},
        {{r.maxX() - l, r.maxY()}, {r.maxX(), r.maxY()}, {r.maxX(), r.maxY() - l}},
    };
}

std::vector<double> scanlineRows(double height) {
    std::vector<double> rows;
    if (!(height > 0))
        return rows;
    // The end is left out: a height of 7 gives 0, 3 and 6, a height of 6 only 0 and 3.
    for (double y = 0; y < height; y += 3)
        rows.push_back(y);
    return rows;
}

std::int64_t SegmentBar::litCount(std::int64_t count, double fraction) {
    if (!(fraction > 0) || count <= 0)
        return 0;
    // Compare in floating point first: a product at or beyond the count lights every segment
    // and is never converted, which also covers infinities and products beyond 64 bits.
    const double product = fraction * static_cast<double>(count);
    if (!(product < static_cast<double>(count)))
        return count;
    const auto k = static_cast<std::int64_t>(std::round(product));
    // A share of 0.04 of 10 segments rounds to 0 and still lights one.
    if (k <= 0)
        return 1;
    // Matters for counts too large for a double to hold exactly, where the rounded product can
    // exceed the count.
    return std::min(k, count);
}

double clampedShare(double share) {
    return share >= 0 ? std::min(share, 1.0) : 0.0;
}

} // namespace kelvarin
