/*
 * Projects ground positions and boxes to view points and blends colours. The box takes its corners
 * through point, so both share one rotation and fit.
 */
#include "DesignSystem/IsoProjection.h"

namespace kelvarin {

Point IsoProjection::point(double x, double z, double h) const {
    const double dx = x - center.x;
    const double dz = z - center.y;
    const double u = dx * ca - dz * sa;
    const double v = dz * ca + dx * sa;
    // u runs right and down the screen, v left and down. With cell 10, scale 1, no rotation and
    // the other points at zero, x = 1 lands at (8.66, 5). The height is subtracted because y grows
    // downwards, and it is scaled by scale but not by cell.
    const double cx = anchor.x + (u - v) * cell * 0.866;
    const double cy = anchor.y + (u + v) * cell * 0.5 - h;
    return {offset.x + scale * cx, offset.y + scale * cy};
}

std::vector<IsoProjection::Face> IsoProjection::box(double x0, double z0, double x1, double z1, double base,
                                                    double height) const {
    const Point corners[4] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
    const Point mid{(x0 + x1) / 2, (z0 + z1) / 2};
    const double top = base + height;
    auto at = [&](const Point& c, double y) { return point(c.x, c.y, y); };
    std::vector<Face> faces;
    for (int k = 1; k <= 4; ++k) {
        const Point& a = corners[k - 1];
        const Point& b = corners[k % 4];
        // The outward direction of a side runs from the box's middle to the side's middle. Once
        // rotated, a positive nu + nv points down the screen, towards the viewer; other sides are
        // hidden. Unrotated, with x0 < x1 and z0 < z1, this keeps the x1 side at shade 0.62 and
        // the z1 side at 0.42.
        const double wx = (a.x + b.x) / 2 - mid.x;
        const double wz = (a.y + b.y) / 2 - mid.y;
        const double nu = wx * ca - wz * sa;
        const double nv = wx * sa + wz * ca;
        if (!(nu + nv > 0))
            continue;
        faces.push_back({{at(a, base), at(b, base), at(b, top), at(a, top)}, false, nu > nv ? 0.62 : 0.42});
    }
    faces.push_back(
        {{at(corners[0], top), at(corners[1], top), at(corners[2], top), at(corners[3], top)}, true, 1.0});
    return faces;
}

ResolvedColor mixResolved(const ResolvedColor& a, const ResolvedColor& b, double t) {
    const float f = static_cast<float>(t);
    return {a.red + f * (b.red - a.red), a.green + f * (b.green - a.green), a.blue + f * (b.blue - a.blue),
            1.0f};
}

} // namespace kelvarin
