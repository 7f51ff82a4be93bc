#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace kelvarin {

class Symbol;

// The soft glow of a shape in one colour, drawn under it: a disc, a safety ring (ReviewRing's)
// or a symbol, blurred as the blur effects blur an item's coverage, with their radius, samples and
// spread. The effects made their shaders at run time on the main thread each time one was made
// (tens of milliseconds, the first in the process far more); this blurs once on the processor per
// shape, size and colour and keeps the picture. The item is the shape's box grown by `radius` on
// every side, the shapes centred in it.
class ReviewGlow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY lookChanged)
    Q_PROPERTY(int samples READ samples WRITE setSamples NOTIFY lookChanged)
    // 0 for a drop shadow's glow, 0.5 for a glow's: how strongly the edge is drawn.
    Q_PROPERTY(double spread READ spread WRITE setSpread NOTIFY lookChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)
    // What glows: a disc this wide, the ring of a safety class filling the box, a symbol.
    Q_PROPERTY(double discSide READ discSide WRITE setDiscSide NOTIFY lookChanged)
    Q_PROPERTY(QString ringSafety READ ringSafety WRITE setRingSafety NOTIFY lookChanged)
    Q_PROPERTY(QString symbol READ symbol WRITE setSymbol NOTIFY lookChanged)
    Q_PROPERTY(double symbolSize READ symbolSize WRITE setSymbolSize NOTIFY lookChanged)

public:
    // The blur of the effects: Gaussian, `samples` taps reaching `radius` points, its deviation
    // following the radius; each of its two passes divides by the thickness its spread gives.
    struct Blur {
        double radius = 0;
        int samples = 0;
        double spread = 0;
    };

    explicit ReviewGlow(QQuickItem* parent = nullptr);

    double radius() const { return blur_.radius; }
    void setRadius(double radius);
    int samples() const { return blur_.samples; }
    void setSamples(int samples);
    double spread() const { return blur_.spread; }
    void setSpread(double spread);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    double discSide() const { return discSide_; }
    void setDiscSide(double side);
    QString ringSafety() const { return ringSafety_; }
    void setRingSafety(const QString& safety);
    QString symbol() const { return symbol_; }
    void setSymbol(const QString& name);
    double symbolSize() const { return symbolSize_; }
    void setSymbolSize(double size);

    void paint(QPainter* painter) override;
    // The glow at a device pixel ratio, in whole pixels from the item's corner.
    QImage image(qreal devicePixelRatio) const;

    // `coverage` (its alpha) blurred at `scale` device pixels a point and tinted with `color`.
    static QImage glow(const QImage& coverage, Blur blur, double scale, const QColor& color);
    // One pass of the blur over a grid of coverages `width` wide, along its rows (`across`) or its
    // columns; outside the grid is clear, as the effects' transparent border is.
    static std::vector<float> blurred(const std::vector<float>& grid, std::size_t width, bool across,
                                      Blur blur, double scale);

signals:
    void lookChanged();

private:
    template <class T> void change(T& field, const T& value);
    QSize pixelSize(qreal devicePixelRatio) const;
    Symbol& symbolShape();

    Blur blur_;
    QColor color_ = Qt::transparent;
    double discSide_ = 0;
    QString ringSafety_;
    QString symbol_;
    double symbolSize_ = 0;
    // Draws the symbol's coverage; kept out of the scene.
    Symbol* symbolShape_ = nullptr;
};

} // namespace kelvarin
