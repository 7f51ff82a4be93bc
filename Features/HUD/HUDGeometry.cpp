/*
 * Adapts the design system's shape functions to QML by turning their points into lists of QPointF.
 * It keeps no state: each call computes a new list from its arguments.
 */
#include "HUDGeometry.h"

#include "DesignSystem/HUDShapes.h"

#include <QCoreApplication>
#include <QJSEngine>

namespace kelvarin {

namespace {

QVariantList toList(const std::vector<Point>& points) {
    QVariantList list;
    list.reserve(qsizetype(points.size()));
    for (const Point& p : points)
        list.append(QPointF(p.x, p.y));
    return list;
}

} // namespace

HUDGeometry* HUDGeometry::create(QQmlEngine*, QJSEngine*) {
    static HUDGeometry* geometry = new HUDGeometry;
    // A parentless object returned to QML could be claimed by the JavaScript collector, which
    // would leave the static pointer dangling.
    QJSEngine::setObjectOwnership(geometry, QJSEngine::CppOwnership);
    return geometry;
}

QVariantList HUDGeometry::chamfer(qreal width, qreal height, qreal cut) const {
    auto points = chamferPath({0, 0, width, height}, cut);
    // Repeats the first point to close the outline; the path must not be empty here.
    points.push_back(points.front());
    return toList(points);
}

QVariantList HUDGeometry::brackets(qreal x, qreal y, qreal width, qreal height, qreal length) const {
    QVariantList list;
    for (const auto& bracket : cornerBrackets({x, y, width, height}, length))
        list.append(QVariant(toList(bracket)));
    return list;
}

QVariantList HUDGeometry::scanlines(qreal width, qreal height) const {
    QVariantList list;
    for (double y : scanlineRows(height))
        list.append(QVariant(toList({{0, y}, {width, y}, {width, y + 1}, {0, y + 1}, {0, y}})));
    return list;
}

int HUDGeometry::litCount(int count, double fraction) const {
    return int(SegmentBar::litCount(count, fraction));
}

double HUDGeometry::clampedShare(double share) const {
    return kelvarin::clampedShare(share);
}

double HUDGeometry::beamTail(double position, double areaX) const {
    // With the area at 420, a beam at 500 gives 80, one at 600 gives 140 and one at 400 gives 0.
    return std::min(std::max(position - areaX, 0.0), 140.0);
}

} // namespace kelvarin
