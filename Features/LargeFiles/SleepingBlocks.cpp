/*
 * Computes the geometry and timing of the block art without drawing it. Blocks are placed in plate
 * units; scene projects them to view points in painting order, while sweepPositions says where
 * along the canvas each one lights up. Both turn the blocks by the angle they are given, so a
 * caller must pass the same angle to both for light and shape to agree. The static functions
 * depend on time and progress alone.
 */
#include "Features/LargeFiles/SleepingBlocks.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace kelvarin {

namespace {

// The middle of the plate, whose edges scene puts at -0.3 and 6.8: 6.5 / 2 = 3.25.
constexpr double centre = 3.25;
constexpr double cell = 58;
constexpr double designWidth = 900;
constexpr double designHeight = 560;
constexpr Point anchor{450, 330};

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// A block's centre turned about the plate's centre: rx and rz of the projection.
Point turnedCentre(const SleepingBlocks::Block& b, double degrees) {
    const double ca = std::cos(radians(degrees));
    const double sa = std::sin(radians(degrees));
    const double dx = b.x + b.width / 2 - centre;
    const double dz = b.y + b.depth / 2 - centre;
    return {ca * dx - sa * dz, sa * dx + ca * dz};
}

} // namespace

const SleepingBlocks& SleepingBlocks::standard() {
    // The order matters: scene and the canvas refer to blocks 3, 4 and lockedBlock by index, so
    // inserting or moving an entry shifts the tags and the lock.
    static const SleepingBlocks blocks{{
        {0.6, 0.6, 0.8, 0.8, 40},
        {2.2, 0.4, 1.0, 1.0, 70},
        {4.4, 0.7, 0.9, 0.9, 30},
        {1.0, 2.2, 1.3, 1.3, 150},
        {3.1, 2.3, 1.8, 1.8, 105},
        {5.2, 2.6, 0.8, 0.8, 50},
        {0.5, 4.5, 1.1, 1.1, 60},
        {2.6, 4.6, 2.0, 1.2, 34},
        {5.0, 4.6, 1.0, 1.0, 45},
    }};
    return blocks;
}

IsoProjection SleepingBlocks::projection(double degrees, double width, double height) const {
    // The smaller ratio keeps the whole canvas visible and the offset centres it: a view of 900 ×
    // 760 gives scale 1 and offset (0, 100).
    const double scale = std::min(width / designWidth, height / designHeight);
    IsoProjection projection;
    projection.center = {centre, centre};
    projection.cell = cell;
    projection.anchor = anchor;
    projection.scale = scale;
    projection.offset = {(width - designWidth * scale) / 2, (height - designHeight * scale) / 2};
    projection.ca = std::cos(radians(degrees));
    projection.sa = std::sin(radians(degrees));
    return projection;
}

std::vector<int> SleepingBlocks::depthOrder(double degrees) const {
    std::vector<double> depth;
    for (const Block& b : blocks) {
        const Point turned = turnedCentre(b, degrees);
        // A smaller sum is farther back. At 0 degrees block 0 gives -2.25 - 2.25 = -4.5 and comes
        // first, block 8 gives 2.25 + 1.85 = 4.1 and comes last.
        depth.push_back(turned.x + turned.y);
    }
    std::vector<int> order(blocks.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so blocks at equal depth keep their list order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return depth[a] < depth[b]; });
    return order;
}

SleepingBlocks::Scene SleepingBlocks::scene(double degrees, double width, double height) const {
    const IsoProjection iso = projection(degrees, width, height);
    Scene scene;
    constexpr double low = -0.3;
    constexpr double high = 6.8;
    scene.plate = {iso.point(low, low, 0), iso.point(high, low, 0), iso.point(high, high, 0),
                   iso.point(low, high, 0)};
    // Gives lines at 1.3, 2.6, 3.9 and 5.2 in both directions.
    for (int step = 1; step * 1.3 < 6.5; ++step) {
        const double v = step * 1.3;
        scene.grid.push_back({iso.point(v, low, 0), iso.point(v, high, 0)});
        scene.grid.push_back({iso.point(low, v, 0), iso.point(high, v, 0)});
    }
    for (const int index : depthOrder(degrees)) {
        const Block& b = blocks[static_cast<std::size_t>(index)];
        // Nearer blocks cover farther ones purely by being added later. The index stays with each
        // face so that its block can be found again after sorting.
        for (const IsoProjection::Face& face : iso.box(b.x, b.y, b.x + b.width, b.y + b.depth, 0, b.height))
            scene.faces.push_back({face.points, face.isTop, face.shade, index});
    }
    const auto top = [&](int index) {
        const Block& b = blocks[static_cast<std::size_t>(index)];
        return iso.point(b.x + b.width / 2, b.y + b.depth / 2, b.height);
    };
    scene.lockAnchor = top(lockedBlock);
    scene.tagAnchors = {top(3), top(4)};
    return scene;
}

std::vector<double> SleepingBlocks::sweepPositions(double degrees) const {
    std::vector<double> positions;
    for (const Block& b : blocks) {
        const Point turned = turnedCentre(b, degrees);
        // Measured on the design canvas, so the view's size plays no part. Block 4 at 0 degrees:
        // (0.8 * 58 * 0.866 + 450) / 900, about 0.545.
        positions.push_back(((turned.x - turned.y) * cell * 0.866 + anchor.x) / designWidth);
    }
    return positions;
}

double SleepingBlocks::lit(double progress, double position) {
    // Without this, a block at position 0.1 would already be 0.2 lit at zero progress. For one at
    // 0.5, light starts at 0.375, is half at 0.4375 and full at 0.5.
    if (progress <= 0)
        return 0;
    return std::clamp((progress - position) * 8 + 1, 0.0, 1.0);
}

double SleepingBlocks::swayAngle(double time, bool moves) {
    return moves ? 5 * std::sin(2 * std::numbers::pi * time / 36) : 0;
}

double SleepingBlocks::opacity(double time, bool sways, double progress) {
    // Breathing, between 0.84 and 1, stops as soon as there is progress.
    if (progress > 0 || !sways)
        return 1;
    return 0.92 + 0.08 * std::sin(2 * std::numbers::pi * time / 5);
}

} // namespace kelvarin
