#pragma once

#include "AtlasImageItem.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

namespace kelvarin {

// A rounded rectangle with a fill and a border drawn inside its edge, as one image from the shared
// atlas:
//   RoundedPlate { radius: 7; color: ...; borderColor: ...; borderWidth: 1 }
// An antialiased Rectangle with a radius is some eighty vertices, which a software rasterizer pays
// for in every frame; a plate is four, and plates next to each other in the drawing order (a layer
// of pins over the city) share one draw. For plates that move every frame; a plate whose size
// changes is drawn again.
class RoundedPlate : public kelvarin::AtlasImageItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY borderColorChanged)
    Q_PROPERTY(qreal borderWidth READ borderWidth WRITE setBorderWidth NOTIFY borderWidthChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
public:
    explicit RoundedPlate(QQuickItem* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    QColor borderColor() const { return borderColor_; }
    void setBorderColor(const QColor& color);
    qreal borderWidth() const { return borderWidth_; }
    void setBorderWidth(qreal width);
    qreal radius() const { return radius_; }
    void setRadius(qreal radius);

    // The plate's drawing at a device pixel ratio, kept per size, radius, border and colours.
    QImage image(qreal devicePixelRatio = 1) const override;

signals:
    void colorChanged();
    void borderColorChanged();
    void borderWidthChanged();
    void radiusChanged();

private:
    QColor color_ = Qt::white;
    QColor borderColor_ = Qt::transparent;
    qreal borderWidth_ = 0;
    qreal radius_ = 0;
};

} // namespace kelvarin
