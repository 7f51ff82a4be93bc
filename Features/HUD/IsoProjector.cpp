/*
 * Carries the idle art's projection to QML: the properties are gathered into a plain IsoProjection
 * value, which does the geometry, and its results are turned into Qt types. Each call of point()
 * or box() builds that value afresh, so it sees the properties as they are at that moment.
 */
#include "IsoProjector.h"

#include <QColor>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace kelvarin {

QColor mixColors(const QColor& a, const QColor& b, double t) {
    const auto m = mixResolved({float(a.redF()), float(a.greenF()), float(a.blueF()), float(a.alphaF())},
                               {float(b.redF()), float(b.greenF()), float(b.blueF()), float(b.alphaF())}, t);
    // With t outside 0 to 1 a channel can leave its range, so each is brought back: 1.1 becomes 1.
    return QColor::fromRgbF(std::clamp(m.red, 0.f, 1.f), std::clamp(m.green, 0.f, 1.f),
                            std::clamp(m.blue, 0.f, 1.f), 1);
}

IsoProjector::IsoProjector(QObject* parent) : QObject(parent) {
    // The MEMBER properties have no setter code here, so their shared signal is where changes are
    // counted.
    connect(this, &IsoProjector::changed, this, [this] { ++revision_; });
}

IsoProjection IsoProjector::projection() const {
    return {.center = {center_.x(), center_.y()},
            .cell = cell_,
            .anchor = {anchor_.x(), anchor_.y()},
            .scale = scale_,
            .offset = {offset_.x(), offset_.y()},
            .ca = std::cos(angle_),
            .sa = std::sin(angle_)};
}

QPointF IsoProjector::point(double x, double z, double h) const {
    const Point p = projection().point(x, z, h);
    return {p.x, p.y};
}

QVariantList IsoProjector::box(double x0, double z0, double x1, double z1, double base, double height) const {
    QVariantList faces;
    for (const auto& face : projection().box(x0, z0, x1, z1, base, height)) {
        QVariantList points;
        for (const Point& p : face.points)
            points.append(QPointF(p.x, p.y));
        // The first corner is repeated at the end, so four corners give five points and a closed
        // outline.
        points.append(points.front());
        faces.append(QVariantMap{{QStringLiteral("points"), points},
                                 {QStringLiteral("isTop"), face.isTop},
                                 {QStringLiteral("shade"), face.shade}});
    }
    return faces;
}

QColor IsoProjector::mix(const QColor& a, const QColor& b, double t) const {
    return mixColors(a, b, t);
}

} // namespace kelvarin
