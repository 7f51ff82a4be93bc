#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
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
    // Largest first, equal sizes in input order: a stable radix sort of the sizes, a byte at a time
    // from the lowest, over the bytes in which any two sizes differ. Each key holds the anchor's
    // view point, so the placement below reads the anchors in order from one array.
    struct Key {
        std::uint64_t rank; // ascending rank = descending size
        std::size_t index;
        double x, y;
    };
    std::vector<Key> order(anchors.size()), sorted(anchors.size());
    std::uint64_t differing = 0;
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        const auto size = static_cast<std::int64_t>(anchors[i].size);
        const std::uint64_t rank = ~(std::bit_cast<std::uint64_t>(size) ^ (std::uint64_t{1} << 63));
        order[i] = {rank, i, width * anchors[i].position.x, height * anchors[i].position.y};
        differing |= rank ^ order[0].rank;
    }
    for (int shift = 0; shift < 64; shift += 8) {
        if (((differing >> shift) & 0xff) == 0)
            continue;
        std::array<std::size_t, 257> at{};
        for (const Key& key : order)
            ++at[((key.rank >> shift) & 0xff) + 1];
        std::partial_sum(at.begin(), at.end(), at.begin());
        for (const Key& key : order)
            sorted[at[(key.rank >> shift) & 0xff]++] = key;
        order.swap(sorted);
    }
    // A placed pin's chip point: the anchor's y less the lift.
    struct Point {
        double x = std::numeric_limits<double>::quiet_NaN(), y = 0;
        int next = -1; // the next point of the same cell, in `more`
    };
    // The grid spans every point a pin may take; cells are at least a pin large, grown when the
    // points spread far, so the grid stays small. Each cell lists its points through `next`.
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const double x = order[i].x, y = order[i].y;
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
    // A cell holds its first point itself, an empty one NaN: a cell a pin large holds at most one,
    // since two points in it would cover each other. Cells grown for far-spread points chain the
    // rest through `more`.
    std::vector<Point> cells(columns * rows), more;
    const auto column = [&](double x) {
        return std::min(static_cast<std::size_t>((x - minX) / cellWidth), columns - 1);
    };
    const auto row = [&](double y) {
        return std::min(static_cast<std::size_t>((y - minY) / cellHeight), rows - 1);
    };
    // Which of the lifts 0 … 4 pin heights would cover a placed pin, as bits: the cells around
    // all five lifted points are read once.
    constexpr int lifts = 5;
    const auto blocked = [&](double x, double y) {
        const std::size_t c = column(x), top = row(y - pinHeight * (lifts - 1)), bottom = row(y);
        const std::size_t lastColumn = std::min(c + 1, columns - 1), lastRow = std::min(bottom + 1, rows - 1);
        constexpr unsigned all = (1u << lifts) - 1;
        // The lifted points as the plain form computes them, and no branch per point: whether a
        // cell is empty or near is as good as random, and mispredicted branches cost the most.
        std::array<double, lifts> lifted;
        for (int step = 0; step < lifts; ++step)
            lifted[static_cast<std::size_t>(step)] = y - pinHeight * step;
        unsigned mask = 0;
        const auto add = [&](const Point& p) {
            unsigned covered = 0;
            for (int step = 0; step < lifts; ++step)
                covered |= unsigned(std::abs(lifted[static_cast<std::size_t>(step)] - p.y) < pinHeight)
                           << step;
            // An empty cell's NaN fails the comparison.
            mask |= covered & (0u - unsigned(std::abs(x - p.x) < pinWidth));
        };
        for (std::size_t cc = c == 0 ? 0 : c - 1; cc <= lastColumn; ++cc) {
            for (std::size_t rr = top == 0 ? 0 : top - 1; rr <= lastRow; ++rr) {
                const Point& cell = cells[cc * rows + rr];
                add(cell);
                for (int p = cell.next; p >= 0; p = more[static_cast<std::size_t>(p)].next)
                    add(more[static_cast<std::size_t>(p)]);
            }
            // In a crowded view most anchors find every lift taken before the last column.
            if (mask == all)
                break;
        }
        return mask;
    };

    std::vector<PlacedPin<Anchor>> result;
    result.reserve(std::min(anchors.size(), cells.size() * 4));
    for (const Key& key : order) {
        const double x = key.x, y = key.y;
        const unsigned free = ~blocked(x, y) & ((1u << lifts) - 1);
        if (free == 0)
            continue;
        const double lift = pinHeight * std::countr_zero(free);
        Point& cell = cells[column(x) * rows + row(y - lift)];
        if (std::isnan(cell.x)) {
            cell.x = x;
            cell.y = y - lift;
        } else {
            more.push_back({x, y - lift, cell.next});
            cell.next = static_cast<int>(more.size() - 1);
        }
        result.push_back({anchors[key.index], lift});
    }
    return result;
}

} // namespace kelvarin
