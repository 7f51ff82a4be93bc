/*
 * Places the strip's dots one after another by plain search: each takes the first spot, near its
 * column and as close to the middle row as possible, that clears the circles already placed.
 * Earlier circles stay put, so the result depends on the order of strip.dots. A dot that finds no
 * free spot is still placed, at its unshifted position.
 */
#pragma once

#include "Features/Developer/DeveloperStrip.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace kelvarin::test {

// The strip layout tried against every placed circle, step by step as the design gives it: what
// the pruned layout must equal, and what the benchmark measures it against.
inline DeveloperStrip::Layout layoutTryingEveryCircle(const DeveloperStrip& strip, double width,
                                                      double height) {
    struct Circle {
        double x, y, r;
    };
    std::vector<Circle> placed;
    DeveloperStrip::Layout centres;
    const double middle = height / 2;
    for (const auto& dot : strip.dots) {
        const double r = strip.dotRadius(dot, 3);
        const double baseX = (width - 26) * DeveloperStrip::scalePosition(dot.days) + 13;
        const auto tries = static_cast<long long>(std::floor(2 * std::max(middle - r, 0.0)));
        std::optional<DeveloperStrip::Point> found;
        for (const double offset : {0.0, 4.0, -4.0, 8.0, -8.0, 12.0, -12.0}) {
            double x = baseX + offset;
            if (!(x > r))
                x = r;
            // Runs last, so when the strip is narrower than 2r this edge decides: width 10 and r 6
            // give x = 4.
            if (x > width - r)
                x = width - r;
            for (long long j = 0; j <= tries && !found; ++j) {
                // j = 0, 1, 2, 3, 4 gives offsets 0, -1, +1, -2, +2, so the nearest row wins and,
                // on a tie, the smaller y.
                const double step = static_cast<double>((j + 1) / 2);
                const double y = j % 2 == 1 ? middle - step : middle + step;
                const bool clear = std::ranges::all_of(
                    placed, [&](const Circle& c) { return std::hypot(x - c.x, y - c.y) >= r + c.r + 1; });
                if (clear)
                    found = DeveloperStrip::Point{x, y};
            }
            if (found)
                break;
        }
        const auto centre = found.value_or(DeveloperStrip::Point{baseX, middle});
        placed.push_back(Circle{centre.x, centre.y, r});
        centres[dot.id] = centre;
    }
    return centres;
}

} // namespace kelvarin::test
