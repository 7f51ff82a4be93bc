/*
 * Computes the geometry of up to nine slab stacks, without painting anything. projection() fits
 * the design canvas into the view and centres it, and scene() uses it to place the plate, pads,
 * label anchors and slab faces. depthOrder() and sweepPositions() work at the design size, since
 * neither result depends on the view's size. Pads, label anchors and sweep positions are in index
 * order, while faces are in depth order and carry their stack's index.
 */
#include "Features/HUD/SleepingStacks.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace kelvarin {

namespace {

constexpr double pitch = 2.3; // from one stack's corner to the next
constexpr double side = 0.9;  // a stack's footprint
// Half the width of three columns: (2 * 2.3 + 0.9) / 2.
constexpr double centreX = 2.75;
constexpr double cell = 62;
constexpr double designWidth = 900;
constexpr double designHeight = 560;
constexpr Point anchor{450, 300};
constexpr double slabStep = 15;
constexpr double slabHeight = 9;
constexpr double padMargin = 0.25;
constexpr double labelDrop = 14;

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

Point corner(int index) {
    return {(index % 3) * pitch, (index / 3) * pitch};
}

// Each stack's footprint point `inset` in from its corner, turned about the scene's centre: rx
// and rz of the projection.
std::vector<Point> turned(const IsoProjection& iso, int count, double inset) {
    std::vector<Point> points;
    for (int i = 0; i < count; ++i) {
        const double dx = corner(i).x + inset - iso.center.x;
        const double dz = corner(i).y + inset - iso.center.y;
        points.push_back({iso.ca * dx - iso.sa * dz, iso.sa * dx + iso.ca * dz});
    }
    return points;
}

} // namespace

SleepingStacks SleepingStacks::forNames(int names) {
    // The upper bound also keeps each stack index inside slabCounts.
    return SleepingStacks{std::clamp(names, 0, maximumCount)};
}

int SleepingStacks::rows() const {
    // Rounds up to whole rows, so 4 stacks need 2. An empty scene still counts one row, which
    // keeps the plate's depth positive.
    return count < 2 ? 1 : (count + 2) / 3;
}

IsoProjection SleepingStacks::projection(double degrees, double width, double height) const {
    const double scale = std::min(width / designWidth, height / designHeight);
    IsoProjection projection;
    projection.center = {centreX, ((rows() - 1) * pitch + side) * 0.5};
    projection.cell = cell;
    projection.anchor = anchor;
    projection.scale = scale;
    projection.offset = {(width - designWidth * scale) / 2, (height - designHeight * scale) / 2};
    projection.ca = std::cos(radians(degrees));
    projection.sa = std::sin(radians(degrees));
    return projection;
}

std::vector<int> SleepingStacks::depthOrder(double degrees) const {
    const IsoProjection iso = projection(degrees, designWidth, designHeight);
    std::vector<double> depth;
    // All footprints have the same size and orientation, so comparing one corner of each is enough
    // to order the stacks; a larger sum is nearer the viewer.
    for (const Point& r : turned(iso, count, 0))
        depth.push_back(r.x + r.y);
    std::vector<int> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::ranges::stable_sort(order, [&](int a, int b) { return depth[a] < depth[b]; });
    return order;
}

SleepingStacks::Scene SleepingStacks::scene(double degrees, double width, double height) const {
    const IsoProjection iso = projection(degrees, width, height);
    Scene scene;
    // The plate reaches 0.5 past the stacks on each side. Its width is fixed for three columns,
    // but its depth follows the rows: 1.4 for one row, 6.0 for three.
    const double depth = (rows() - 1) * pitch + side + 0.5;
    scene.plate = {iso.point(-0.5, -0.5, 0), iso.point(6.0, -0.5, 0), iso.point(6.0, depth, 0),
                   iso.point(-0.5, depth, 0)};
    for (int i = 0; i < count; ++i) {
        const Point c = corner(i);
        const double low = -padMargin;
        const double high = side + padMargin;
        std::vector<Point> pad{iso.point(c.x + low, c.y + low, 0), iso.point(c.x + high, c.y + low, 0),
                               iso.point(c.x + high, c.y + high, 0), iso.point(c.x + low, c.y + high, 0)};
        // The pad's point lowest on screen; the first of equals.
        Point lowest = pad.front();
        // Which corner is lowest changes with the angle, so it is searched for each time; y grows
        // downward on screen.
        for (const Point& p : pad)
            if (p.y > lowest.y)
                lowest = p;
        scene.labelAnchors.push_back({lowest.x, lowest.y + labelDrop * iso.scale});
        scene.pads.push_back(std::move(pad));
    }
    for (const int i : depthOrder(degrees)) {
        const Point c = corner(i);
        // Slabs are added from the bottom up so that upper ones paint over lower ones. A step of
        // 15 with a height of 9 leaves gaps of 6.
        for (int slab = 0; slab < slabCounts[static_cast<std::size_t>(i)]; ++slab)
            for (IsoProjection::Face& face :
                 iso.box(c.x, c.y, c.x + side, c.y + side, slab * slabStep, slabHeight))
                scene.faces.push_back({std::move(face.points), face.isTop, face.shade, i});
    }
    return scene;
}

std::vector<double> SleepingStacks::sweepPositions(double degrees) const {
    const IsoProjection iso = projection(degrees, designWidth, designHeight);
    std::vector<double> positions;
    // The middle stack of nine sits on the turning centre and stays at 0.5; at 0 degrees stack 2
    // lands at about 0.77 and stack 6 at about 0.23.
    for (const Point& r : turned(iso, count, side / 2))
        positions.push_back(((r.x - r.y) * cell * 0.866 + anchor.x) / designWidth);
    return positions;
}

double SleepingStacks::padStrength(double progress, double position) {
    // The ramp starts 1/8 before the stack's position and is full on reaching it: for position
    // 0.5, progress 0.4375 gives x = 0.5 and strength 0.48. The test for zero progress matters for
    // positions below 0.125, where x is already positive at rest.
    const double x = (progress - position) * 8 + 1;
    if (progress <= 0 || x < 0)
        return 0.28;
    return (std::min(x, 1.0) * 0.5 + 0.35) * 0.8;
}

} // namespace kelvarin
