#pragma once

#include "DesignSystem/HUDShapes.h"

#include <vector>

namespace kelvarin {

// Maps ground positions and heights of the idle art to view points: a rotation about the
// vertical axis, isometric axes, then a fit into the view.
struct IsoProjection {
    Point center; // ground x, ground z
    double cell = 1;
    Point anchor;
    double scale = 1;
    Point offset;
    double ca = 1; // cosine of the rotation
    double sa = 0; // sine of the rotation

    struct Face {
        std::vector<Point> points;
        bool isTop = false;
        double shade = 1.0;
        friend bool operator==(const Face&, const Face&) = default;
    };

    Point point(double x, double z, double h) const;
    // The sides that face the viewer in side order, then the top, so painting in order is right.
    std::vector<Face> box(double x0, double z0, double x1, double z1, double base, double height) const;
};

// A colour resolved for one scheme, components as the screen draws them.
struct ResolvedColor {
    float red = 0;
    float green = 0;
    float blue = 0;
    float opacity = 1;
    friend bool operator==(const ResolvedColor&, const ResolvedColor&) = default;
};

// Blends channel by channel; t is not clamped, so it extrapolates; the result is opaque.
ResolvedColor mixResolved(const ResolvedColor& a, const ResolvedColor& b, double t);

} // namespace kelvarin
