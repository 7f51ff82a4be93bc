/*
 * Paints one labelled slab stack per name, up to the limit SleepingStacks sets. paintArt() takes
 * the geometry and the sweep positions from the same stacks at the same angle, so the lighting
 * stays matched to the stacks as they turn. Progress lights pads and slabs by comparison with
 * those positions, while the lock switches colours and dashes. Labels come last so that no slab
 * covers a name.
 */
#include "Features/HUD/SleepingStacksCanvas.h"

#include "DesignSystem/SleepingMotion.h"
#include "Features/HUD/HUDType.h"
#include "Features/HUD/SleepingPaint.h"
#include "Features/HUD/SleepingStacks.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace kelvarin {

namespace {

using SleepingPaint::mixed;
using SleepingPaint::polygon;
using SleepingPaint::withOpacity;

// A pad's dashed 1-point outline (Qt counts dashes in pen widths).
QPen padOutline(const QColor& color) {
    QPen pen(color, 1);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setDashPattern({3, 4});
    return pen;
}

} // namespace

SleepingStacksCanvas::SleepingStacksCanvas(QQuickItem* parent) : SleepingSignalCanvas(parent) {}

double SleepingStacksCanvas::canvasOpacity() const {
    return SleepingMotion::opacity(time_, sways_, progress_);
}

int SleepingStacksCanvas::stackCount() const {
    // Names past the ninth get no stack, so this can be less than the number of names.
    return SleepingStacks::forNames(static_cast<int>(names_.size())).count;
}

QRectF SleepingStacksCanvas::labelBox(Point anchor, const QString& name, const QFont& font) {
    const QRectF measured = QFontMetricsF(font).boundingRect(QRectF(0, 0, 400, 40), Qt::AlignCenter, name);
    // Only the measured size is used, not its position. An anchor at (100, 50) with text of 40 ×
    // 12 gives a box at (74, 42) of 52 × 16.
    return {anchor.x - measured.width() / 2 - 6, anchor.y - measured.height() / 2 - 2, measured.width() + 12,
            measured.height() + 4};
}

void SleepingStacksCanvas::paintArt(QPainter* painter) {
    const SleepingStacks stacks = SleepingStacks::forNames(static_cast<int>(names_.size()));
    const double degrees = SleepingMotion::swayAngle(time_, moves_);
    const auto scene = stacks.scene(degrees, width(), height());
    const auto positions = stacks.sweepPositions(degrees);
    const QColor outlineColor = locked_ ? warning_ : edge_;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(canvasOpacity());

    painter->setPen(QPen(withOpacity(outlineColor, 0.35), 1));
    painter->setBrush(withOpacity(base_, 0.4));
    painter->drawPolygon(polygon(scene.plate));

    painter->setBrush(Qt::NoBrush);
    for (std::size_t i = 0; i < scene.pads.size(); ++i) {
        const double strength = SleepingStacks::padStrength(progress_, positions[i]);
        painter->setPen(padOutline(withOpacity(outlineColor, strength)));
        painter->drawPolygon(polygon(scene.pads[i]));
    }

    for (const SleepingStacks::Face& face : scene.faces) {
        // Faces come in depth order, so the position is looked up by the face's stack index and
        // not by a running count.
        const double t = SleepingMotion::lit(progress_, positions[static_cast<std::size_t>(face.stack)]);
        QColor fill;
        QColor line;
        if (locked_) {
            // The locked fill ignores the sweep: tops take 0.16 of the warning colour and a side
            // of shade 1 takes 0.09. The sweep still strengthens the glow and edge through t.
            fill = mixed(base_, warning_, face.isTop ? 0.16 : face.shade * 0.04 + 0.05);
            line = warning_;
        } else {
            // Lighting adds up to 0.08 of the edge colour: a top goes from 0.07 to 0.15 and a side
            // of shade 1 from 0.025 to 0.105.
            fill = mixed(base_, edge_, t * 0.08 + (face.isTop ? 0.07 : face.shade * 0.025));
            line = face.isTop ? bright_ : edge_;
        }
        SleepingPaint::drawFace(*painter, polygon(face.points), fill, line, t, locked_, increasedContrast_);
    }

    QFont font = HUDType::instance().label();
    // The names are upper-cased in code below, so the font itself changes no letters. Spacing must
    // be set before labelBox() measures, or the boxes would not fit the drawn text.
    font.setCapitalization(QFont::MixedCase);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    painter->setFont(font);
    const QColor text = locked_ ? warningText_ : bright_;
    // Both limits matter in principle: the anchors stop at nine however many names there are, and
    // each anchor reads the name with its own index.
    for (std::size_t i = 0; i < scene.labelAnchors.size() && i < static_cast<std::size_t>(names_.size());
         ++i) {
        const QString name = names_[static_cast<qsizetype>(i)].toUpper();
        const QRectF box = labelBox(scene.labelAnchors[i], name, font);
        painter->fillRect(box, withOpacity(base_, 0.85));
        painter->setPen(text);
        painter->drawText(box, Qt::AlignCenter, name);
    }
}

} // namespace kelvarin
