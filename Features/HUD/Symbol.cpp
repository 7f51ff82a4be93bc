#include "Symbol.h"

#include <QCache>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

#include <cmath>

namespace kelvarin {

Q_LOGGING_CATEGORY(hudLog, "kelvarin.hud")

Symbol::Symbol(QQuickItem* parent) : AtlasImageItem(parent) {
    setImplicitSize(size_, size_);
}

namespace {

// Symbols repeat down every list: each name's resource is looked up once, and each drawn shape of a
// size and colour is kept, not parsed and drawn again. Painting may happen on a render thread.
QMutex drawnLock;
QHash<QString, QString>& resources() {
    static QHash<QString, QString> found;
    return found;
}
QCache<QString, QImage>& drawn() {
    static QCache<QString, QImage> images(256);
    return images;
}

} // namespace

QString Symbol::resourceFor(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    const QMutexLocker lock(&drawnLock);
    if (const auto found = resources().constFind(name); found != resources().constEnd())
        return *found;
    const QString path = QStringLiteral(":/Kelvarin/HUD/assets/symbols/%1.svg").arg(name);
    return *resources().insert(name, QFile::exists(path) ? path : QString());
}

bool Symbol::known() const {
    return !resourceFor(name_).isEmpty();
}

void Symbol::setName(const QString& name) {
    if (name_ == name)
        return;
    name_ = name;
    if (!name.isEmpty() && !known()) {
        static QSet<QString> logged;
        if (!logged.contains(name)) {
            logged.insert(name);
            qCInfo(hudLog) << "no symbol named" << name << "- drawing a placeholder";
        }
    }
    emit nameChanged();
    redraw();
}

void Symbol::setColor(const QColor& color) {
    if (color_ == color)
        return;
    color_ = color;
    emit colorChanged();
    redraw();
}

void Symbol::setSize(qreal size) {
    if (qFuzzyCompare(size_, size))
        return;
    size_ = size;
    setImplicitSize(size_, size_);
    emit sizeChanged();
    redraw();
}

QRectF Symbol::imageRect() const {
    const qreal side = std::min(width(), height());
    return {(width() - side) / 2, (height() - side) / 2, side, side};
}

QImage Symbol::image(qreal devicePixelRatio) const {
    const qreal side = std::min(width(), height()) * devicePixelRatio;
    // No name is no symbol (a row without one), not a missing one: nothing is drawn.
    if (side <= 0 || name_.isEmpty())
        return {};
    const int pixels = int(std::ceil(side));
    const QString resource = resourceFor(name_);
    const QString key = QStringLiteral("%1 %2 %3").arg(resource).arg(pixels).arg(color_.rgba(), 0, 16);
    {
        const QMutexLocker lock(&drawnLock);
        if (const QImage* kept = drawn().object(key))
            return *kept;
    }
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        if (resource.isEmpty()) {
            painter.setPen(QPen(color_, devicePixelRatio));
            const qreal inset = devicePixelRatio / 2;
            const QRectF box = QRectF(0, 0, pixels, pixels).adjusted(inset, inset, -inset, -inset);
            painter.drawRect(box);
            painter.drawLine(box.topLeft(), box.bottomRight());
        } else {
            // Drawn at twice the size, then scaled down: the edges come out as smooth as the
            // symbols' own strokes. The colour is painted through the shape.
            QImage large(pixels * 2, pixels * 2, QImage::Format_ARGB32_Premultiplied);
            large.fill(Qt::transparent);
            {
                QPainter p(&large);
                QSvgRenderer(resource).render(&p);
                p.setCompositionMode(QPainter::CompositionMode_SourceIn);
                p.fillRect(large.rect(), color_);
            }
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(0, 0, pixels, pixels), large);
        }
    }
    const QMutexLocker lock(&drawnLock);
    drawn().insert(key, new QImage(image));
    return image;
}

} // namespace kelvarin
