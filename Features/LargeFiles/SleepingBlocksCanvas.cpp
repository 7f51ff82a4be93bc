/*
 * Paints the block art as a Qt Quick item and reports where its lock and tags belong. Painting and
 * the anchors each rebuild the scene from the same sway angle and item size, so whatever is placed
 * at an anchor stays on its block as the plot moves. Nothing is cached between calls. The art is
 * layered by order alone: plate, grid, then the faces from back to front.
 */
#include "Features/LargeFiles/SleepingBlocksCanvas.h"

#include "Features/LargeFiles/SleepingBlocks.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace kelvarin {

namespace {

QColor withOpacity(QColor c, double opacity) {
    // Scales the alpha the colour already has instead of replacing it; the clamp keeps the product
    // in the range setAlphaF accepts.
    c.setAlphaF(float(std::clamp(opacity * c.alphaF(), 0.0, 1.0)));
    return c;
}

QColor mixed(const QColor& base, const QColor& toward, double t) {
    // t = 0 gives base, t = 1 gives toward. The result's alpha is fixed at 1, so a face hides what
    // was painted behind it even if base is translucent.
    const auto channel = [t](float a, float b) { return a + float(t) * (b - a); };
    return QColor::fromRgbF(channel(base.redF(), toward.redF()), channel(base.greenF(), toward.greenF()),
                            channel(base.blueF(), toward.blueF()), 1.0f);
}

QPolygonF polygon(const std::vector<Point>& points) {
    QPolygonF polygon;
    for (const Point& p : points)
        polygon << QPointF(p.x, p.y);
    return polygon;
}

} // namespace

SleepingBlocksCanvas::SleepingBlocksCanvas(QQuickItem* parent) : SleepingSignalCanvas(parent) {}

void SleepingBlocksCanvas::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // The anchors depend on width and height, so a resize changes them. A plain move does not, as
    // they are in the item's own coordinates.
    if (newGeometry.size() != oldGeometry.size())
        emit inputChanged();
}

double SleepingBlocksCanvas::angle() const {
    return SleepingBlocks::swayAngle(time_, moves_);
}

QPointF SleepingBlocksCanvas::lockAnchor() const {
    const auto scene = SleepingBlocks::standard().scene(angle(), width(), height());
    return {scene.lockAnchor.x, scene.lockAnchor.y};
}

QVariantList SleepingBlocksCanvas::tagAnchors() const {
    const auto scene = SleepingBlocks::standard().scene(angle(), width(), height());
    // Keeps the scene's order: block 3 first, then block 4.
    QVariantList points;
    for (const Point& p : scene.tagAnchors)
        points.append(QPointF(p.x, p.y));
    return points;
}

double SleepingBlocksCanvas::canvasOpacity() const {
    return SleepingBlocks::opacity(time_, sways_, progress_);
}

void SleepingBlocksCanvas::paintArt(QPainter* painter) {
    const SleepingBlocks& blocks = SleepingBlocks::standard();
    const double degrees = angle();
    const auto scene = blocks.scene(degrees, width(), height());
    const auto positions = blocks.sweepPositions(degrees);
    painter->setRenderHint(QPainter::Antialiasing);
    // Applies to everything painted below, on top of each colour's own alpha.
    painter->setOpacity(canvasOpacity());

    painter->setPen(QPen(withOpacity(edge_, 0.35), 1));
    painter->setBrush(withOpacity(base_, 0.4));
    painter->drawPolygon(polygon(scene.plate));

    QPen gridPen(withOpacity(edge_, 0.1225), 1);
    gridPen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(gridPen);
    for (const auto& line : scene.grid)
        painter->drawPolyline(polygon(line));

    for (const SleepingBlocks::Face& face : scene.faces) {
        // positions is in block order while the faces are in depth order, hence the lookup by
        // face.block.
        const double t = SleepingBlocks::lit(progress_, positions[static_cast<std::size_t>(face.block)]);
        const bool lockedZone = locked_ && face.block == SleepingBlocks::lockedBlock;
        QColor fill;
        QColor line;
        if (lockedZone) {
            // Progress t is left out, so the locked block's fill stays constant while its outline
            // still brightens. A side with shade 1 mixes in 0.09 of the warning colour.
            fill = mixed(base_, warning_, face.isTop ? 0.16 : face.shade * 0.04 + 0.05);
            line = warning_;
        } else {
            // A top goes from 0.07 unlit to 0.15 fully lit.
            fill = mixed(base_, edge_, t * 0.08 + (face.isTop ? 0.07 : face.shade * 0.025));
            line = face.isTop ? bright_ : edge_;
        }
        const QPolygonF outline = polygon(face.points);
        // The fill goes down without a pen and the outlines without a brush, so the wide glow lies
        // over the fill and the thin edge over the glow.
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawPolygon(outline);
        painter->setBrush(Qt::NoBrush);
        if (!increasedContrast_) {
            QPen glow(withOpacity(line, t * 0.18 + 0.12), 4);
            glow.setJoinStyle(Qt::RoundJoin);
            painter->setPen(glow);
            painter->drawPolygon(outline);
        }
        QPen edge(withOpacity(line, t * 0.45 + 0.5), 1);
        edge.setJoinStyle(Qt::RoundJoin);
        // Dashes count in pen widths, here 3 on and 3 off at width 1. Set before setPen, which
        // copies the pen.
        if (lockedZone)
            edge.setDashPattern({3, 3});
        painter->setPen(edge);
        painter->drawPolygon(outline);
    }
}

} // namespace kelvarin
