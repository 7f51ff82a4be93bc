#include "Symbol.h"

#include <QCache>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

namespace kelvarin {

Q_LOGGING_CATEGORY(hudLog, "com.vostrel.Bralvik.hud")

Symbol::Symbol(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setImplicitSize(size_, size_);
    setAntialiasing(true);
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
    if (!known()) {
        static QSet<QString> logged;
        if (!logged.contains(name)) {
            logged.insert(name);
            qCInfo(hudLog) << "no symbol named" << name << "- drawing a placeholder";
        }
    }
    emit nameChanged();
    update();
}

void Symbol::setColor(const QColor& color) {
    if (color_ == color)
        return;
    color_ = color;
    emit colorChanged();
    update();
}

void Symbol::setSize(qreal size) {
    if (qFuzzyCompare(size_, size))
        return;
    size_ = size;
    setImplicitSize(size_, size_);
    emit sizeChanged();
    update();
}

void Symbol::paint(QPainter* painter) {
    const qreal side = std::min(width(), height());
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    const QString resource = resourceFor(name_);
    if (resource.isEmpty()) {
        painter->setPen(QPen(color_, 1));
        painter->drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
        painter->drawLine(box.topLeft(), box.bottomRight());
        return;
    }
    const QSize pixels(int(std::ceil(box.width() * 2)), int(std::ceil(box.height() * 2)));
    const QString key = QStringLiteral("%1 %2x%3 %4")
                            .arg(resource)
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(color_.rgba(), 0, 16);
    QImage image;
    {
        const QMutexLocker lock(&drawnLock);
        if (const QImage* kept = drawn().object(key))
            image = *kept;
    }
    if (image.isNull()) {
        // Draw the shape, then paint the colour through it.
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            QSvgRenderer(resource).render(&p);
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(image.rect(), color_);
        }
        const QMutexLocker lock(&drawnLock);
        drawn().insert(key, new QImage(image));
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(box, image);
}

} // namespace kelvarin
