/*
 * Paints a building from stored coordinates and colours, scaled to fit the item and centred in it.
 * The setters do the preparation, looking up the art and unpacking the colour maps, so paint only
 * reads fields. They emit lookChanged, which the constructor ties to update, so a change requests
 * a repaint. Faces and colours arrive separately and are matched by index alone.
 */
#include "Features/Shell/RailBuildingArt.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kelvarin {
namespace {

// Faces and the plate are closed so that the outline includes the last edge; detail lines stay
// open. No points give an empty path.
QPainterPath pathThrough(const std::vector<RailBuilding::Point>& points, bool closed) {
    QPainterPath path;
    if (points.empty())
        return path;
    path.moveTo(points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i].x, points[i].y);
    if (closed)
        path.closeSubpath();
    return path;
}

// The width is in design units and scales with the painter: 1 is drawn 2 wide at scale 2.
QPen line(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

} // namespace

RailBuildingArt::RailBuildingArt(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &RailBuildingArt::lookChanged, this, [this] { update(); });
}

// Assigns and signals only on a real difference, so setting the same value again costs no repaint.
template <class T> void RailBuildingArt::change(T& field, const T& value) {
    if (field == value)
        return;
    field = value;
    emit lookChanged();
}

void RailBuildingArt::setTarget(const QString& target) {
    if (target == target_)
        return;
    // Looked up before change emits the signal, so a receiver never sees the new name with the old
    // art.
    art_ = RailBuilding::art(target.toStdString());
    change(target_, target);
}

// Signals on every call, without comparing. A key absent from a map yields an invalid colour.
void RailBuildingArt::setFaceColors(const QVariantList& colors) {
    std::vector<FaceLook> looks;
    looks.reserve(static_cast<std::size_t>(colors.size()));
    for (const QVariant& each : colors) {
        const QVariantMap map = each.toMap();
        looks.push_back({map.value(QStringLiteral("fill")).value<QColor>(),
                         map.value(QStringLiteral("outline")).value<QColor>(),
                         map.value(QStringLiteral("glow")).value<QColor>()});
    }
    // The parsed looks serve paint; the original list is kept for the property to read back.
    looks_ = std::move(looks);
    faceColors_ = colors;
    emit lookChanged();
}

void RailBuildingArt::setPlateFill(const QColor& color) {
    change(plateFill_, color);
}
void RailBuildingArt::setPlateStroke(const QColor& color) {
    change(plateStroke_, color);
}
void RailBuildingArt::setDetailStroke(const QColor& color) {
    change(detailStroke_, color);
}
void RailBuildingArt::setWindowFill(const QColor& color) {
    change(windowFill_, color);
}
void RailBuildingArt::setGlows(bool glows) {
    change(glows_, glows);
}

void RailBuildingArt::paint(QPainter* painter) {
    if (!art_)
        return;
    // The art is drawn in a 48 × 56 design space whose top lies 8 above its first row.
    const double scale = std::min(width() / 48, height() / 56);
    painter->setRenderHint(QPainter::Antialiasing);
    // Centres the drawing along the side with room to spare: an item 96 wide and 56 high has scale
    // 1 and a left margin of 24.
    painter->translate((width() - 48 * scale) / 2, (height() - 56 * scale) / 2);
    painter->scale(scale, scale);
    painter->translate(0, 8);

    const QPainterPath plate = pathThrough(art_->plate, true);
    painter->fillPath(plate, plateFill_);
    painter->strokePath(plate, line(plateStroke_, 1));
    for (std::size_t i = 0; i < art_->faces.size(); ++i) {
        // Colours may be fewer than faces, for instance just after the target changed, so the
        // index is checked first.
        const FaceLook look = i < looks_.size() ? looks_[i] : FaceLook{};
        const QPainterPath face = pathThrough(art_->faces[i].points, true);
        painter->fillPath(face, look.fill);
        // The glow goes under the outline: 4 wide beneath 1 leaves 1.5 showing on either side.
        if (glows_)
            painter->strokePath(face, line(look.glow, 4));
        painter->strokePath(face, line(look.outline, 1));
    }
    for (const auto& detail : art_->details)
        painter->strokePath(pathThrough(detail, false), line(detailStroke_, 1));
    if (windowFill_.alpha() > 0) {
        for (const auto& window : art_->windows)
            painter->fillRect(QRectF(window.x - 1, window.y - 1.2, 2, 2.4), windowFill_);
    }
}

} // namespace kelvarin
