#pragma once

#include "DesignSystem/HUDShapes.h"

#include <QColor>
#include <QPolygonF>

#include <algorithm>
#include <vector>

// What the idle art's canvases share when they paint.
namespace kelvarin::SleepingPaint {

// The colour at `opacity` times its own.
inline QColor withOpacity(QColor c, double opacity) {
    c.setAlphaF(float(std::clamp(opacity * c.alphaF(), 0.0, 1.0)));
    return c;
}

// `base` moved toward `toward` by t, channel by channel, opaque.
inline QColor mixed(const QColor& base, const QColor& toward, double t) {
    const auto channel = [t](float a, float b) { return a + float(t) * (b - a); };
    return QColor::fromRgbF(channel(base.redF(), toward.redF()), channel(base.greenF(), toward.greenF()),
                            channel(base.blueF(), toward.blueF()), 1.0f);
}

inline QPolygonF polygon(const std::vector<Point>& points) {
    QPolygonF polygon;
    for (const Point& p : points)
        polygon << QPointF(p.x, p.y);
    return polygon;
}

} // namespace kelvarin::SleepingPaint
