/*
 * Paints the tree from the layout that SleepingTree computes for the current size and number of
 * names. paintArt() asks for a fresh frame on each call, then draws from back to front, so plates
 * cover the ends of the lines and names lie over the plates. Brightness comes from lit_ by branch
 * index, while the locked state swaps colours and dashes without touching the geometry.
 */
#include "Features/Explorer/SleepingTreeCanvas.h"

#include "Features/Explorer/SleepingTree.h"
#include "Features/HUD/HUDType.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvarin {

namespace {

// Scales the colour's own alpha instead of replacing it, so a translucent scheme colour stays
// translucent.
QColor withOpacity(QColor c, double opacity) {
    c.setAlphaF(float(std::clamp(opacity * c.alphaF(), 0.0, 1.0)));
    return c;
}

// A linear blend per channel, where t = 0 gives `from` and t = 1 gives `to`. The result is opaque
// whatever the alpha of the inputs.
QColor mixed(const QColor& from, const QColor& to, double t) {
    const auto channel = [t](float a, float b) { return a + float(t) * (b - a); };
    return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                            channel(from.blueF(), to.blueF()), 1.0f);
}

QPen stroke(const QColor& color, double width, const QList<qreal>& dashes) {
    QPen pen(color, width);
    // Flat caps end each dash at its exact length; square or round ones would reach into the gaps.
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setMiterLimit(10);
    if (!dashes.isEmpty())
        pen.setDashPattern(dashes);
    return pen;
}

} // namespace

// The font is taken here, on the main thread: the art is painted on a thread of the image pool.
SleepingTreeCanvas::SleepingTreeCanvas(QQuickItem* parent)
    : SleepingSignalCanvas(parent), font_(HUDType::instance().label()) {
    font_.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
}

double SleepingTreeCanvas::canvasOpacity() const {
    // Swings between 0.84 and 1.0, one full cycle for every 5 units of time_.
    return sways_ ? 0.92 + 0.08 * std::sin(2 * std::numbers::pi * time_ / 5) : 1.0;
}

void SleepingTreeCanvas::paintArt(QPainter* painter) {
    // With no names the layout still has one branch, so the picture is never bare.
    const SleepingTree::Frame frame = SleepingTree::frame(int(names_.size()), width(), height());
    const std::vector<double> lit(lit_.begin(), lit_.end());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(canvasOpacity());

    // A dash pattern counts in pen widths, as the design's 3-on-4-off does at 1 point.
    const QList<qreal> lineDashes{3, 4};
    const QList<qreal> edgeDashes{3, 3};
    for (const SleepingTree::Line& line : frame.lines) {
        const double g = SleepingTree::light(line.branch, lit);
        const QColor color = locked_ ? warning_ : edge_;
        // A light from 0 to 1 takes the factor from 0.35 to 0.85, so unlit lines remain visible.
        painter->setPen(stroke(withOpacity(color, line.opacity * (0.35 + 0.5 * g)), 1,
                               line.dashed || locked_ ? lineDashes : QList<qreal>{}));
        QPolygonF points;
        for (const Point& p : line.points)
            points << QPointF(p.x, p.y);
        painter->drawPolyline(points);
    }

    for (const SleepingTree::Plate& plate : frame.plates) {
        const double g = SleepingTree::light(plate.branch, lit);
        const bool large = plate.level <= 1;
        QColor fill;
        QColor edge;
        if (locked_) {
            fill = mixed(base_, warning_, large ? 0.16 : 0.09);
            edge = warning_;
        } else {
            // Light adds at most 0.08 of the edge colour to the fill: a large plate goes from 0.07
            // to 0.15.
            fill = mixed(base_, edge_, (large ? 0.07 : 0.025) + 0.08 * g);
            edge = large ? bright_ : edge_;
        }
        const QRectF rect =
            QRectF(plate.rect.x, plate.rect.y, plate.rect.width, plate.rect.height).normalized();
        painter->setPen(Qt::NoPen);
        painter->setBrush(withOpacity(fill, plate.opacity));
        painter->drawRect(rect);
        painter->setBrush(Qt::NoBrush);
        // A faint stroke 4 wide forms a halo under the thin edge drawn next. It is left out for
        // increased contrast, where only the crisp edge remains.
        if (!increasedContrast_) {
            painter->setPen(stroke(withOpacity(edge, plate.opacity * (0.12 + 0.18 * g)), 4, {}));
            painter->drawRect(rect);
        }
        painter->setPen(stroke(withOpacity(edge, plate.opacity * (0.5 + 0.45 * g)), 1,
                               locked_ ? edgeDashes : QList<qreal>{}));
        painter->drawRect(rect);
    }

    painter->setFont(font_);
    painter->setPen(locked_ ? warningText_ : bright_);
    const auto centred = [&](const QString& text, QPointF centre) {
        // The box is twice the view's width, so a long name stays centred on its point and is
        // trimmed by the clip set for its plate, not by the box.
        const QRectF box(centre.x() - width(), centre.y() - 10, 2 * width(), 20);
        painter->drawText(box, Qt::AlignCenter, text.toUpper());
    };
    centred(rootName_, QPointF(frame.rootLabel.x, frame.rootLabel.y));
    // Bounded by both lists: there can be a label without a name when names_ is empty, and more
    // names than labels beyond five.
    for (std::size_t i = 0; i < frame.labels.size() && i < std::size_t(names_.size()); ++i) {
        const Point label = frame.labels[i];
        // Keeps the text 6 units inside each side of the plate. These margins are in view units
        // and do not scale with the design.
        const QRectF clip(label.x - frame.plateWidth / 2 + 6, label.y - 10, frame.plateWidth - 12, 20);
        painter->save();
        painter->setClipRect(clip);
        centred(names_[qsizetype(i)], QPointF(label.x, label.y));
        painter->restore();
    }
}

} // namespace kelvarin
