#include "Features/Developer/DeveloperStripDots.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <utility>

namespace kelvarin {

namespace {

void fillCircle(QPainter& painter, QPointF centre, double radius, const QColor& color) {
    if (radius <= 0 || color.alpha() == 0)
        return;
    painter.setBrush(color);
    painter.drawEllipse(centre, radius, radius);
}

// A ring between two radii, filled rather than stroked: the same pixels, at a fraction of the cost.
void fillRing(QPainter& painter, QPointF centre, double outer, double inner, const QColor& color) {
    if (color.alpha() == 0)
        return;
    QPainterPath ring;
    ring.addEllipse(centre, outer, outer);
    if (inner > 0)
        ring.addEllipse(centre, inner, inner);
    painter.fillPath(ring, color);
}

} // namespace

DeveloperStripDots::DeveloperStripDots(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setOpaquePainting(false);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    accessibilityActive_ = QAccessible::isActive();
    QAccessible::installActivationObserver(this);
    connect(this, &DeveloperStripDots::colorsChanged, this, [this] { redrawAll(); });
}

DeveloperStripDots::~DeveloperStripDots() {
    QAccessible::removeActivationObserver(this);
}

void DeveloperStripDots::setSection(DeveloperSection* section) {
    if (section == section_)
        return;
    for (const auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    section_ = section;
    if (section_) {
        // A press on a dot of the last strip names another project by the same index now.
        connections_.push_back(
            connect(section_, &DeveloperSection::dotsChanged, this, [this] { pressed_.reset(); }));
        for (auto signal : {&DeveloperSection::dotsChanged, &DeveloperSection::layoutChanged})
            connections_.push_back(connect(section_, signal, this, &DeveloperStripDots::refreshCircles));
    }
    pressed_.reset();
    refreshCircles();
    Q_EMIT sectionChanged();
}

// Only the dots the new threshold moves across are drawn again (with the dots over or under them):
// a drag previews each step, and the whole strip is a thousand antialiased circles.
void DeveloperStripDots::setThreshold(int threshold) {
    if (threshold == threshold_)
        return;
    const int was = std::exchange(threshold_, threshold);
    QRectF changed;
    if (section_) {
        const auto& dots = section_->strip().dots;
        for (std::size_t i = 0; i < circles_.size() && i < dots.size(); ++i)
            if (circles_[i].radius > 0 && dots[i].isPast(was) != dots[i].isPast(threshold))
                changed |= outerBounds(circles_[i]);
    }
    if (!changed.isEmpty()) {
        const QRect part = changed.toAlignedRect();
        redrawnPart_ |= part;
        update(part);
    }
    Q_EMIT thresholdChanged();
}

void DeveloperStripDots::setIncreasedContrast(bool contrast) {
    if (contrast == contrast_)
        return;
    contrast_ = contrast;
    redrawAll();
    Q_EMIT increasedContrastChanged();
}

void DeveloperStripDots::accessibilityActiveChanged(bool active) {
    if (active == accessibilityActive_)
        return;
    accessibilityActive_ = active;
    Q_EMIT accessibilityChanged();
}

// A dot without a place in the layout (a new strip whose layout is still being made) has no circle:
// it is neither drawn nor hit, rather than a thousand of them piled at the band's left end.
void DeveloperStripDots::refreshCircles() {
    circles_.clear();
    if (section_) {
        const DeveloperStrip& strip = section_->strip();
        const auto& points = section_->shownPoints();
        circles_.reserve(strip.dots.size());
        for (std::size_t i = 0; i < strip.dots.size(); ++i)
            circles_.push_back(i < points.size() ? Circle{points[i].x + insetWidth, points[i].y + insetWidth,
                                                          strip.dotRadius(strip.dots[i], 3)}
                                                 : Circle{});
    }
    extent_ = QRectF();
    for (const Circle& c : circles_)
        if (c.radius > 0)
            extent_ |= outerBounds(c);
    if (hovered_ >= static_cast<int>(circles_.size()))
        setHovered(-1);
    redrawAll();
    Q_EMIT circlesChanged();
}

// Everything a dot draws, its kept ring included, with a point for the antialiased edge.
QRectF DeveloperStripDots::outerBounds(const Circle& c) {
    const double reach = c.radius + 4;
    return {c.x - reach, c.y - reach, 2 * reach, 2 * reach};
}

QRectF DeveloperStripDots::dotBounds(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= circles_.size())
        return {};
    const Circle& c = circles_[static_cast<std::size_t>(index)];
    if (c.radius <= 0)
        return {};
    return {c.x - c.radius, c.y - c.radius, 2 * c.radius, 2 * c.radius};
}

int DeveloperStripDots::indexAt(double x, double y) const {
    for (std::size_t i = circles_.size(); i-- > 0;) {
        const Circle& c = circles_[i];
        if (c.radius > 0 && std::hypot(x - c.x, y - c.y) <= c.radius)
            return static_cast<int>(i);
    }
    return -1;
}

bool DeveloperStripDots::contains(const QPointF& point) const {
    return indexAt(point.x(), point.y()) >= 0;
}

void DeveloperStripDots::redrawAll() {
    drawn_ = QImage();
    redrawnPart_ = QRect();
    update();
}

// Where the painter draws device pixels as they are, the dots are drawn into a kept image and copied
// from it: a new width keeps the last layout until the next arrives, and the copy costs a fraction
// of a thousand antialiased circles. The copy is exact: both are drawn over a transparent start.
void DeveloperStripDots::paint(QPainter* painter) {
    if (!section_)
        return;
    if (!painter->deviceTransform().isIdentity()) {
        drawDots(*painter, painter->hasClipping() ? painter->clipBoundingRect() : QRectF(boundingRect()));
        return;
    }
    const QSize device(painter->device()->width(), painter->device()->height());
    // Drawn at another size, it holds every dot only if every dot was inside it.
    if (drawn_.size() != device && !QRectF(drawn_.rect()).contains(extent_)) {
        drawn_ = QImage();
        redrawnPart_ = QRect();
    }
    if (drawn_.isNull()) {
        drawn_ = QImage(device, QImage::Format_ARGB32_Premultiplied);
        drawn_.fill(Qt::transparent);
        QPainter kept(&drawn_);
        drawDots(kept, drawn_.rect());
    } else if (!redrawnPart_.isEmpty()) {
        QPainter kept(&drawn_);
        kept.setClipRect(redrawnPart_);
        kept.setCompositionMode(QPainter::CompositionMode_Source);
        kept.fillRect(redrawnPart_, Qt::transparent);
        kept.setCompositionMode(QPainter::CompositionMode_SourceOver);
        drawDots(kept, redrawnPart_);
    }
    redrawnPart_ = QRect();
    painter->drawImage(QPointF(0, 0), drawn_);
}

// Back to front in strip order, as the dots were stacked: a circle in warning 9 when past, else
// neutral 3, inside a ring at its edge (clear when past, unless in increased contrast), and a
// second ring in the accent, a point off the dot, when it is kept active. Only the dots reaching
// into `area` are drawn.
void DeveloperStripDots::drawDots(QPainter& painter, const QRectF& area) const {
    const auto& dots = section_->strip().dots;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (std::size_t i = 0; i < circles_.size() && i < dots.size(); ++i) {
        const Circle& c = circles_[i];
        if (c.radius <= 0 || !outerBounds(c).intersects(area))
            continue;
        const DeveloperStrip::Dot& dot = dots[i];
        const QPointF centre(c.x, c.y);
        const bool past = dot.isPast(threshold_);
        const double border = past ? 1 : (contrast_ ? 2.5 : 1.5);
        const QColor ring = contrast_ ? strongColor_ : (past ? QColor(Qt::transparent) : ringColor_);
        // A clear ring leaves the whole circle to the fill: a past dot keeps its full size.
        const double filled = ring.alpha() == 0 ? c.radius : c.radius - border;
        fillCircle(painter, centre, filled, past ? pastColor_ : activeColor_);
        fillRing(painter, centre, c.radius, filled, ring);
        if (dot.keptUntil)
            fillRing(painter, centre, c.radius + 3, c.radius + 1, keptColor_);
    }
}

void DeveloperStripDots::setHovered(int index) {
    if (index == hovered_)
        return;
    hovered_ = index;
    Q_EMIT hoveredIndexChanged();
}

void DeveloperStripDots::hoverEnterEvent(QHoverEvent* event) {
    setHovered(indexAt(event->position().x(), event->position().y()));
}

void DeveloperStripDots::hoverMoveEvent(QHoverEvent* event) {
    setHovered(indexAt(event->position().x(), event->position().y()));
}

void DeveloperStripDots::hoverLeaveEvent(QHoverEvent*) {
    setHovered(-1);
}

void DeveloperStripDots::mousePressEvent(QMouseEvent* event) {
    const int index = indexAt(event->position().x(), event->position().y());
    if (index < 0) {
        event->ignore();
        return;
    }
    pressed_ = index;
    event->accept();
}

// A click: pressed and released on the same dot.
void DeveloperStripDots::mouseReleaseEvent(QMouseEvent* event) {
    const std::optional<int> pressed = std::exchange(pressed_, std::nullopt);
    if (pressed && indexAt(event->position().x(), event->position().y()) == *pressed)
        Q_EMIT activated(*pressed);
}

void DeveloperStripDots::mouseUngrabEvent() {
    pressed_.reset();
}

} // namespace kelvarin
