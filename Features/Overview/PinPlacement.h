#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <unordered_map>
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
// are kept in a grid of pin-sized cells: a pin can only cover one in its own or a neighbouring
// cell, so each test looks at nine cells instead of every placed pin.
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
    std::unordered_map<std::int64_t, std::vector<Point>> cells;
    const auto column = [pinWidth](double x) { return static_cast<std::int64_t>(std::floor(x / pinWidth)); };
    const auto row = [pinHeight](double y) { return static_cast<std::int64_t>(std::floor(y / pinHeight)); };
    const auto key = [](std::int64_t c, std::int64_t r) { return (c << 32) ^ (r & 0xffffffff); };
    const auto collides = [&](double x, double y) {
        const auto c = column(x), r = row(y);
        for (std::int64_t dc = -1; dc <= 1; ++dc)
            for (std::int64_t dr = -1; dr <= 1; ++dr) {
                const auto cell = cells.find(key(c + dc, r + dr));
                if (cell == cells.end())
                    continue;
                for (const Point& p : cell->second)
                    if (std::abs(x - p.x) < pinWidth && std::abs(y - p.y) < pinHeight)
                        return true;
            }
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
                cells[key(column(x), row(y - lift))].push_back({x, y - lift});
                result.push_back({anchor, lift});
                break;
            }
        }
    }
    return result;
}

} // namespace kelvarin
