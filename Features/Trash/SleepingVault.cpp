/*
 * Computes the vault's shapes for one angle, lid height and view size. Every point comes from a
 * single isometric projection over a 900 by 560 design area; the ribs are then derived from the
 * body's projected sides, and lidTop from the lid's faces.
 */
#include "Features/Trash/SleepingVault.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvarin::SleepingVault {

namespace {

Point along(const Point& from, const Point& to, double t) {
    return {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
}

} // namespace

Frame frame(double angle, double lidLift, double width, double height) {
    // The smaller ratio makes the design area fit, and the offset centres it: a view of 1800 by
    // 560 gets scale 1 and a left margin of 450.
    const double scale = std::min(width / 900, height / 560);
    const double radians = angle * std::numbers::pi / 180;
    const IsoProjection iso{.center = {0.5, 0.5},
                            .cell = 150,
                            .anchor = {450, 360},
                            .scale = scale,
                            .offset = {(width - 900 * scale) / 2, (height - 560 * scale) / 2},
                            .ca = std::cos(radians),
                            .sa = std::sin(radians)};
    Frame frame;
    frame.plate = {iso.point(-0.75, -0.75, 0), iso.point(1.75, -0.75, 0), iso.point(1.75, 1.75, 0),
                   iso.point(-0.75, 1.75, 0)};
    for (const double t : {-0.25, 0.25, 0.75, 1.25}) {
        frame.grid.push_back({iso.point(t, -0.75, 0), iso.point(t, 1.75, 0)});
        frame.grid.push_back({iso.point(-0.75, t, 0), iso.point(1.75, t, 0)});
    }
    frame.body = iso.box(0, 0, 1, 1, 0, 160);
    // The body ends at 160, so a closed lid floats 18 above it. A lift of 0.5 gives 196, and
    // anything from 1 up gives 214.
    const double lidBase = lidLift < 0 ? 178 : 178 + 36 * std::min(lidLift, 1.0);
    frame.lid = iso.box(-0.03, -0.03, 1.03, 1.03, lidBase, 12);
    for (const IsoProjection::Face& face : frame.body) {
        // The rib code indexes four corners, so other shapes are skipped.
        if (face.isTop || face.points.size() != 4)
            continue;
        const auto& p = face.points;
        for (const double f : {1.0 / 3, 2.0 / 3}) {
            const Point bottom = along(p[0], p[1], f);
            // Running from p[3] to p[2] matches the direction of p[0] to p[1]; the reverse would
            // make the ribs cross.
            const Point top = along(p[3], p[2], f);
            frame.ribs.push_back({along(bottom, top, 0.08), along(bottom, top, 0.92)});
        }
    }
    // The corner nearest the viewer: the lock sits on its vertical edge.
    static constexpr Point corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Point nearest = corners[0];
    for (const Point& corner : corners) {
        // With y growing downwards, the largest projected y is nearest. On a tie the earlier
        // corner stays.
        if (iso.point(corner.x, corner.y, 0).y > iso.point(nearest.x, nearest.y, 0).y)
            nearest = corner;
    }
    frame.lock = iso.point(nearest.x, nearest.y, 67.2);
    bool first = true;
    for (const IsoProjection::Face& face : frame.lid) {
        for (const Point& point : face.points) {
            // The first point replaces the initial 0, which would otherwise win the minimum over
            // positive values.
            frame.lidTop = first ? point.y : std::min(frame.lidTop, point.y);
            first = false;
        }
    }
    frame.ringCenter = iso.point(0.5, 0.5, 72);
    frame.ringRadius = 195 * scale;
    return frame;
}

std::string_view lockSymbol(bool isLocked, double lidLift) {
    return isLocked && lidLift <= 0.5 ? "lock.fill" : "lock.open.fill";
}

} // namespace kelvarin::SleepingVault
