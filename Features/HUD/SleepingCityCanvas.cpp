/*
 * Paints the town and tells the surrounding view where its lock tags belong. The setters store the
 * inputs and request a repaint; paintArt() then asks the shared SleepingCity for a layout at the
 * item's size and draws it in layers, from the ground up to the tower faces. anchorPoints() asks
 * for a layout with the same arguments, and the two calls must stay alike or the tags drift off
 * their painted towers.
 */
#include "SleepingCityCanvas.h"

#include "IsoProjector.h"
#include "SleepingCity.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointF>

#include <algorithm>

namespace kelvarin {

namespace {

// Replaces the colour's own alpha rather than multiplying it, so a translucent input colour does
// not end up fainter.
QColor faded(QColor c, double opacity) {
    c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

QPolygonF closedPolygon(const std::vector<Point>& points) {
    QPolygonF polygon;
    for (const Point& p : points)
        polygon << QPointF(p.x, p.y);
    // drawPolyline() does not close a shape by itself, so the first point is repeated to give each
    // face its last edge.
    if (!polygon.isEmpty())
        polygon << polygon.front();
    return polygon;
}

} // namespace

SleepingCityCanvas::SleepingCityCanvas(QQuickItem* parent) : SleepingArtCanvas(parent) {}

void SleepingCityCanvas::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // anchorPoints depends on the item's size, so bindings to it must be told to read it again; a
    // mere move leaves item coordinates unchanged.
    if (newGeometry.size() != oldGeometry.size())
        emit inputChanged();
}

QColor SleepingCityCanvas::category(int sector) const {
    return sector >= 0 && sector < categories_.size() ? categories_[sector].value<QColor>() : wire_;
}

double SleepingCityCanvas::breathing() const {
    return SleepingCity::breathing(time_, sways_, progress_);
}

QVariantList SleepingCityCanvas::anchorPoints() const {
    const auto layout = SleepingCity::shared().layout(SleepingCity::swayAngle(time_, moves_), progress_,
                                                      locked_, width(), height());
    QVariantList points;
    for (const Point& p : layout.anchors)
        points.append(QPointF(p.x, p.y));
    return points;
}

void SleepingCityCanvas::paintArt(QPainter* painter) {
    const auto layout = SleepingCity::shared().layout(SleepingCity::swayAngle(time_, moves_), progress_,
                                                      locked_, width(), height());
    // The raw progress also sets alphas below, so it is clamped here: the ground's outline fades
    // from 0.45 asleep to 0.15 awake.
    const double p = std::clamp(progress_, 0.0, 1.0);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(breathing());

    const QPolygonF ground = closedPolygon(layout.ground);
    painter->setPen(QPen(faded(wire_, 0.45 - 0.3 * p), 1));
    painter->setBrush(faded(dark_, 0.35));
    painter->drawPolygon(ground);

    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(faded(wire_, 0.12), 1));
    for (const auto& road : layout.roads)
        painter->drawPolygon(closedPolygon(road));

    const bool halos = !increasedContrast_ && p < 0.6;
    for (const auto& face : layout.faces) {
        const QPolygonF outline = closedPolygon(face.points);
        const QColor cat = category(face.sector);
        const QColor shaded = mixColors(cat, shadow_, 1 - face.shade);
        const QColor body = mixColors(dark_, face.isTop ? cat : shaded, face.awake);
        painter->setPen(Qt::NoPen);
        // The body's opacity grows from 0.25 asleep to 1 awake. A locked face keeps 0.3 of that,
        // so a fully awake one is drawn at 0.3.
        painter->setBrush(faded(body, (0.25 + 0.75 * face.awake) * (face.isLocked ? 0.3 : 1)));
        painter->drawPolygon(outline);

        const QColor edge = face.isLocked ? amber_ : mixColors(face.isTop ? top_ : wire_, shaded, face.awake);
        // Edges fade from 0.85 to 0.3 as the filled body takes over; the halo follows at 0.22 of
        // that.
        const double edgeOpacity = 0.85 - 0.55 * face.awake;
        painter->setBrush(Qt::NoBrush);
        if (halos) {
            QPen halo(faded(edge, 0.22 * edgeOpacity), 4);
            painter->setPen(halo);
            painter->drawPolyline(outline);
        }
        QPen pen(faded(edge, edgeOpacity), 1, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        // Locked faces turn amber as soon as the lock amount is above 0, but their edges become
        // dashed only past 0.5.
        if (face.isLocked && locked_ > 0.5)
            pen.setDashPattern({3, 3});
        painter->setPen(pen);
        painter->drawPolyline(outline);
    }
}

} // namespace kelvarin
