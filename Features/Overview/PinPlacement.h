#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

namespace kelvarin {

// A pin over the city: its anchor and how far its chip is lifted on a stem.
template <class Anchor> struct PlacedPin {
    Anchor label;
    double lift = 0;
};

// Stands a pin on each anchor, largest first (equal sizes in input order), lifting it one pin
// height at a time, at most four times, until it covers no placed pin; an anchor that still
// collides gets none. Anchors have `size` and a `position` as fractions of the view. Placed pins
// are kept in a grid of cells at least a pin large: a pin can only cover one in its own or a
// neighbouring cell, so each test looks at nine cells instead of every placed pin.
template <class Anchor>
std::vector<PlacedPin<Anchor>> placePins(const std::vector<Anchor>& anchors, double width, double height,
                                         double pinWidth, double pinHeight) {
    std::vector<std::size_t> order(anchors.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(
        order, [&anchors](std::size_t a, std::size_t b) { return anchors[a].size > anchors[b].size; });
    struct Point {
        double x, y; // the chip's point: the anchor's y less the lift
    };
    // The grid spans every point a pin may take; cells are at least a pin large, grown when the
    // points spread far, so the grid stays small.
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        const double x = width * anchors[i].position.x, y = height * anchors[i].position.y;
        minX = i == 0 ? x : std::min(minX, x);
        maxX = i == 0 ? x : std::max(maxX, x);
        minY = i == 0 ? y : std::min(minY, y);
        maxY = i == 0 ? y : std::max(maxY, y);
    }
    minY -= 4 * pinHeight;
    double cellWidth = std::max(pinWidth, 1e-9), cellHeight = std::max(pinHeight, 1e-9);
    const auto count = [&](double span, double cell) {
        return static_cast<std::size_t>(std::min(span / cell, 1e6)) + 1;
    };
    while (count(maxX - minX, cellWidth) * count(maxY - minY, cellHeight) > (std::size_t{1} << 12)) {
        cellWidth *= 2;
        cellHeight *= 2;
    }
    const std::size_t columns = count(maxX - minX, cellWidth), rows = count(maxY - minY, cellHeight);
    std::vector<std::vector<Point>> cells(columns * rows);
    const auto column = [&](double x) {
        return std::min(static_cast<std::size_t>((x - minX) / cellWidth), columns - 1);
    };
    const auto row = [&](double y) {
        return std::min(static_cast<std::size_t>((y - minY) / cellHeight), rows - 1);
    };
    const auto collides = [&](double x, double y) {
        const std::size_t c = column(x), r = row(y);
        for (std::size_t cc = c == 0 ? 0 : c - 1; cc <= std::min(c + 1, columns - 1); ++cc)
            for (std::size_t rr = r == 0 ? 0 : r - 1; rr <= std::min(r + 1, rows - 1); ++rr)
                for (const Point& p : cells[cc * rows + rr])
                    if (std::abs(x - p.x) < pinWidth && std::abs(y - p.y) < pinHeight)
                        return true;
        return false;
    };

    std::vector<PlacedPin<Anchor>> result;
    for (const std::size_t index : order) {
        const Anchor& anchor = anchors[index];
        const double x = width * anchor.position.x;
        const double y = height * anchor.position.y;
        for (int step = 0; step <= 4; ++step) {
            const double lift = pinHeight * step;
            if (!collides(x, y - lift)) {
                cells[column(x) * rows + row(y - lift)].push_back({x, y - lift});
                result.push_back({anchor, lift});
                break;
            }
        }
    }
    return result;
}

} // namespace kelvarin
