#include "Symbol.h"

#include <QFile>
#include <QLoggingCategory>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

namespace kelvarin {

Q_LOGGING_CATEGORY(hudLog, "com.vostrel.Bralvik.hud")

Symbol::Symbol(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setImplicitSize(size_, size_);
    setAntialiasing(true);
}

QString Symbol::resourceFor(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    const QString path = QStringLiteral(":/Kelvarin/HUD/assets/symbols/%1.svg").arg(name);
    return QFile::exists(path) ? path : QString();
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
    // Draw the shape, then paint the colour through it.
    QImage image(QSize(int(std::ceil(box.width() * 2)), int(std::ceil(box.height() * 2))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        QSvgRenderer(resource).render(&p);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color_);
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(box, image);
}

} // namespace kelvarin
