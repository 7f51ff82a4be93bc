/*
 * Paints a ring in one of three looks, chosen by the safety class: a plain stroke, a dashed stroke
 * or a filled gradient band. The setters share one helper that signals only a real change, and the
 * constructor ties that signal to a repaint. Painting takes the geometry from the item's size and
 * hands everything to a static function that reads no member, so other painters can draw the same
 * ring.
 */
#include "Features/Review/ReviewRing.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QPen>

#include <algorithm>

namespace kelvarin {

ReviewRing::ReviewRing(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &ReviewRing::lookChanged, this, [this] { update(); });
}

template <class T> void ReviewRing::change(T& field, const T& value) {
    if (field == value)
        return;
    field = value;
    emit lookChanged();
}

QString ReviewRing::safetyText() const {
    const std::string_view text = name(safety_);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

void ReviewRing::setSafetyText(const QString& text) {
    // Text that parses as no safety class sets safe, which is also the initial value.
    change(safety_, parse<Safety>(text.toStdString()).value_or(Safety::safe));
}

void ReviewRing::setStrokeColor(const QColor& color) {
    change(strokeColor_, color);
}
void ReviewRing::setEmberStart(const QColor& color) {
    change(ember_[0], color);
}
void ReviewRing::setEmberMiddle(const QColor& color) {
    change(ember_[1], color);
}
void ReviewRing::setEmberEnd(const QColor& color) {
    change(ember_[2], color);
}

void ReviewRing::paint(QPainter* painter) {
    const double outer = std::min(width(), height()) / 2;
    const QPointF centre(width() / 2, height() / 2);
    painter->setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(centre.x() - outer, centre.y(), centre.x() + outer, centre.y());
    band.setColorAt(0, ember_[0]);
    band.setColorAt(0.5, ember_[1]);
    band.setColorAt(1, ember_[2]);
    draw(*painter, centre, outer, safety_, strokeColor_, band);
}

void ReviewRing::draw(QPainter& painter, QPointF centre, double outer, Safety safety, const QColor& stroke,
                      const QBrush& band) {
    if (safety == Safety::oneWay) {
        QPainterPath path;
        // Odd-even filling leaves the inner circle empty: an outer radius of 12 gives a band from
        // 9.5 to 12.
        path.setFillRule(Qt::OddEvenFill);
        path.addEllipse(centre, outer, outer);
        path.addEllipse(centre, outer - 2.5, outer - 2.5);
        painter.fillPath(path, band);
        return;
    }
    // The 2-point pen is centred on its path, so a radius one less keeps the stroke inside: with
    // outer 12 it covers 10 to 12.
    const double radius = outer - 1;
    QPen pen(stroke, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // Dash lengths count in pen widths, so these are 5 points on and 4 off. The square caps add 1
    // point at each end, which leaves about 7 drawn and 2 open.
    if (safety == Safety::checkFirst)
        pen.setDashPattern({2.5, 2});
    // From the trailing point, clockwise, where the dashes always started.
    QPainterPath path;
    path.moveTo(centre.x() + radius, centre.y());
    // The arc starts at angle 0, exactly where the path was moved to, so no joining line appears;
    // the negative sweep runs clockwise.
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 0, -360);
    painter.strokePath(path, pen);
}

} // namespace kelvarin
