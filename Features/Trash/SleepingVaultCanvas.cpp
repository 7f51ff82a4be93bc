/*
 * Paints the vault from the geometry that SleepingVault computes and tells the view where its lock
 * belongs. The clock's time gives the sway angle, and lockAnchor and paintArt build the frame from
 * the same angle, lift and size, so the lock item stays on the painted edge. Painting goes from
 * back to front, which makes the order of the steps in paintArt matter.
 */
#include "Features/Trash/SleepingVaultCanvas.h"

#include "DesignSystem/SleepingMotion.h"
#include "Features/HUD/SleepingPaint.h"
#include "Features/Trash/SleepingVault.h"

#include <QPainter>
#include <QPen>

namespace kelvarin {

namespace {

using SleepingPaint::mixed;
using SleepingPaint::polygon;
using SleepingPaint::withOpacity;

// Qt measures dash lengths in pen widths, so at width 1 the numbers are plain units. Flat caps
// keep each dash at its stated length, and an empty list leaves the line solid.
QPen pen(const QColor& color, double width, Qt::PenJoinStyle join, QList<qreal> dashes = {}) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(join);
    if (!dashes.isEmpty())
        pen.setDashPattern(dashes);
    return pen;
}

} // namespace

SleepingVaultCanvas::SleepingVaultCanvas(QQuickItem* parent) : SleepingSignalCanvas(parent) {}

void SleepingVaultCanvas::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // lockAnchor depends on the item's size, so its bindings must be told to read it again. A mere
    // move changes nothing in the item's own coordinates.
    if (newGeometry.size() != oldGeometry.size())
        emit inputChanged();
}

double SleepingVaultCanvas::angle() const {
    return SleepingMotion::swayAngle(time_, moves_);
}

QPointF SleepingVaultCanvas::lockAnchor() const {
    // Any change to these arguments has to be made in paintArt too, or the lock drifts off the
    // vault.
    const auto frame = SleepingVault::frame(angle(), lidLift_, width(), height());
    return {frame.lock.x, frame.lock.y};
}

QString SleepingVaultCanvas::lockSymbol() const {
    const std::string_view symbol = SleepingVault::lockSymbol(locked_, lidLift_);
    // The length is passed along because a string_view does not promise a terminating zero.
    return QString::fromLatin1(symbol.data(), qsizetype(symbol.size()));
}

double SleepingVaultCanvas::canvasOpacity() const {
    return SleepingMotion::opacity(time_, sways_, 0);
}

void SleepingVaultCanvas::paintArt(QPainter* painter) {
    const auto frame = SleepingVault::frame(angle(), lidLift_, width(), height());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(canvasOpacity());
    painter->setBrush(Qt::NoBrush);

    const QPointF center(frame.ringCenter.x, frame.ringCenter.y);
    painter->setPen(pen(withOpacity(edge_, 0.35), 1, Qt::MiterJoin, {2, 10}));
    painter->drawEllipse(center, frame.ringRadius, frame.ringRadius);
    painter->setPen(pen(withOpacity(edge_, 0.18), 1, Qt::MiterJoin, {60, 24, 4, 24}));
    painter->drawEllipse(center, frame.ringRadius * 1.18, frame.ringRadius * 1.18);

    painter->setPen(QPen(withOpacity(edge_, 0.35), 1));
    painter->setBrush(withOpacity(base_, 0.4));
    painter->drawPolygon(polygon(frame.plate));
    painter->setBrush(Qt::NoBrush);
    painter->setPen(pen(withOpacity(edge_, 0.1225), 1, Qt::RoundJoin));
    for (const auto& line : frame.grid)
        painter->drawPolyline(polygon(line));

    const auto drawFaces = [&](const std::vector<IsoProjection::Face>& faces) {
        for (const IsoProjection::Face& face : faces) {
            // While locked, a side with shade 0.5 mixes in 0.05 + 0.04 * 0.5 = 0.07 of the warning
            // colour, against 0.16 for the top.
            const QColor fill = locked_ ? mixed(base_, warning_, face.isTop ? 0.16 : 0.05 + 0.04 * face.shade)
                                        : mixed(base_, edge_, face.isTop ? 0.07 : 0.025 * face.shade);
            const QColor line = locked_ ? warning_ : face.isTop ? bright_ : edge_;
            SleepingPaint::drawFace(*painter, polygon(face.points), fill, line, 0, locked_,
                                    increasedContrast_);
        }
    };
    drawFaces(frame.body);
    // The ribs follow the body, whose fill would cover them, and come before the lid, which may
    // overlap them. Their pen is set here because drawing the faces comes in between.
    painter->setPen(pen(withOpacity(locked_ ? warning_ : edge_, 0.21), 1, Qt::RoundJoin, {3, 4}));
    for (const auto& rib : frame.ribs)
        painter->drawPolyline(polygon(rib));
    drawFaces(frame.lid);
}

} // namespace kelvarin
