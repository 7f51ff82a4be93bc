#pragma once

#include "DesignSystem/HUDShapes.h"

#include <QColor>
#include <QPainter>
#include <QPen>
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

// One face of the art: filled, then with standard contrast a 4-point glow of its line colour, then
// its 1-point edge, dashed 3 and 3 when asked; `lit` (0…1) strengthens glow and edge.
inline void drawFace(QPainter& painter, const QPolygonF& shape, const QColor& fill, const QColor& line,
                     double lit, bool dashed, bool increasedContrast) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPolygon(shape);
    painter.setBrush(Qt::NoBrush);
    if (!increasedContrast) {
        QPen glow(withOpacity(line, lit * 0.18 + 0.12), 4);
        glow.setJoinStyle(Qt::RoundJoin);
        painter.setPen(glow);
        painter.drawPolygon(shape);
    }
    QPen edge(withOpacity(line, lit * 0.45 + 0.5), 1);
    edge.setJoinStyle(Qt::RoundJoin);
    if (dashed)
        edge.setDashPattern({3, 3}); // in pen widths: 3 points on, 3 off
    painter.setPen(edge);
    painter.drawPolygon(shape);
}

} // namespace kelvarin::SleepingPaint
