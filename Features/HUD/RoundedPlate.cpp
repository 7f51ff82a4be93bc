/*
 * Draws a plate's fill and border into an image and shares it between plates of the same look
 * through a locked cache. A setter that changes a value emits its signal and calls redraw();
 * image() then looks for a kept drawing under a key in device pixels and paints one only on a
 * miss.
 */
#include "RoundedPlate.h"

#include <QCache>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kelvarin {

namespace {

// Drawn on the render thread, read by every plate of the same look.
QMutex platesLock;
// Holds up to 128 images, as each is inserted at the default cost of 1; the least recently used go
// first. Hold platesLock while using it.
QCache<QString, QImage>& plates() {
    static QCache<QString, QImage> images(128);
    return images;
}

} // namespace

RoundedPlate::RoundedPlate(QQuickItem* parent) : AtlasImageItem(parent) {}

void RoundedPlate::setColor(const QColor& color) {
    if (color_ == color)
        return;
    color_ = color;
    emit colorChanged();
    redraw();
}

void RoundedPlate::setBorderColor(const QColor& color) {
    if (borderColor_ == color)
        return;
    borderColor_ = color;
    emit borderColorChanged();
    redraw();
}

void RoundedPlate::setBorderWidth(qreal width) {
    if (qFuzzyCompare(borderWidth_, width))
        return;
    borderWidth_ = width;
    emit borderWidthChanged();
    redraw();
}

void RoundedPlate::setRadius(qreal radius) {
    if (qFuzzyCompare(radius_, radius))
        return;
    radius_ = radius;
    emit radiusChanged();
    redraw();
}

QImage RoundedPlate::image(qreal devicePixelRatio) const {
    const QSize pixels(int(std::ceil(width() * devicePixelRatio)),
                       int(std::ceil(height() * devicePixelRatio)));
    if (pixels.isEmpty())
        return {};
    const QString key = QStringLiteral("%1x%2 %3 %4 %5 %6")
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(radius_ * devicePixelRatio)
                            .arg(borderWidth_ * devicePixelRatio)
                            .arg(color_.rgba(), 0, 16)
                            .arg(borderColor_.rgba(), 0, 16);
    {
        const QMutexLocker lock(&platesLock);
        // Copied while the lock is held, since another thread's insert could evict and delete the
        // kept image. The copy shares its pixels, so it is cheap.
        if (const QImage* kept = plates().object(key))
            return *kept;
    }
    // Painted without the lock, so other plates need not wait. Two threads may draw the same look
    // at once; the later insert replaces the earlier.
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF box(QPointF(0, 0), QSizeF(width(), height()) * devicePixelRatio);
        // At most half the shorter side: radius 7 on a 20 by 10 box becomes 5.
        const qreal radius = std::min(radius_ * devicePixelRatio, std::min(box.width(), box.height()) / 2);
        const qreal border =
            std::clamp(borderWidth_ * devicePixelRatio, 0.0, radius > 0 ? radius : box.height() / 2);
        // The fill stops where the border starts, so a translucent fill does not show through it.
        QPainterPath outer;
        outer.addRoundedRect(box, radius, radius);
        QPainterPath inner;
        inner.addRoundedRect(box.adjusted(border, border, -border, -border), std::max(0.0, radius - border),
                             std::max(0.0, radius - border));
        // A transparent border still takes up its width, so the fill is inset even when no border
        // is painted.
        painter.fillPath(border > 0 ? inner : outer, color_);
        if (border > 0 && borderColor_.alpha() > 0)
            painter.fillPath(outer.subtracted(inner), borderColor_);
    }
    const QMutexLocker lock(&platesLock);
    // The cache owns the inserted copy and deletes it on eviction.
    plates().insert(key, new QImage(image));
    return image;
}

} // namespace kelvarin
