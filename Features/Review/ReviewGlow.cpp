/*
 * Paints a blurred, tinted glow under a disc, a safety ring or a symbol. A setter that changes a
 * value emits lookChanged, which schedules a repaint; painting asks for the image at the device's
 * pixel ratio. The image comes from a shared cache when the same look was made before. Otherwise
 * the shapes are drawn in white as coverage, blurred along rows and then columns, tinted and put
 * in the cache. The cache is shared by all glows and is used only under its lock.
 */
#include "Features/Review/ReviewGlow.h"

#include "Features/HUD/Symbol.h"
#include "Features/Review/ReviewRing.h"

#include <QCache>
#include <QMutex>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kelvarin {
namespace {

// Lists repeat the same glow down their rows: each is blurred once per shape, size and colour.
// Painted on the render thread.
QMutex keptLock;
// Holds up to 64 pictures at the default cost of 1 each. The cache owns them and deletes those it
// drops, so a pointer from it is good only while the lock is held.
QCache<QString, QImage>& kept() {
    static QCache<QString, QImage> cache(64);
    return cache;
}

} // namespace

ReviewGlow::ReviewGlow(QQuickItem* parent) : QQuickPaintedItem(parent) {
    connect(this, &ReviewGlow::lookChanged, this, [this] { update(); });
}

// Setting an equal value emits nothing, which spares a repaint and stops binding loops.
template <class T> void ReviewGlow::change(T& field, const T& value) {
    if (field == value)
        return;
    field = value;
    emit lookChanged();
}

void ReviewGlow::setRadius(double radius) {
    change(blur_.radius, radius);
}
void ReviewGlow::setSamples(int samples) {
    change(blur_.samples, samples);
}
void ReviewGlow::setSpread(double spread) {
    change(blur_.spread, spread);
}
void ReviewGlow::setColor(const QColor& color) {
    change(color_, color);
}
void ReviewGlow::setDiscSide(double side) {
    change(discSide_, side);
}
void ReviewGlow::setRingSafety(const QString& safety) {
    change(ringSafety_, safety);
}

Symbol& ReviewGlow::symbolShape() {
    // Made for the glows of symbols only: every safety mark has a glow for its dot as well.
    if (!symbolShape_) {
        // The QObject parent deletes the symbol with the glow; no parent item is set. White serves
        // because only the alpha of the coverage is read.
        symbolShape_ = new Symbol;
        symbolShape_->setParent(this);
        symbolShape_->setColor(Qt::white);
    }
    return *symbolShape_;
}

void ReviewGlow::setSymbol(const QString& name) {
    // The shape is updated before change emits, so whoever reacts to the signal meets the new
    // symbol.
    symbolShape().setName(name);
    change(symbol_, name);
}

void ReviewGlow::setSymbolSize(double size) {
    Symbol& shape = symbolShape();
    shape.setSize(size);
    shape.setWidth(size);
    shape.setHeight(size);
    change(symbolSize_, size);
}

// Rounds up so that a partial pixel is still covered. The 0.01 absorbs floating-point excess:
// 30.000001 stays 30 instead of becoming 31, while 30.5 becomes 31.
QSize ReviewGlow::pixelSize(qreal devicePixelRatio) const {
    return {int(std::ceil(width() * devicePixelRatio - 0.01)),
            int(std::ceil(height() * devicePixelRatio - 0.01))};
}

void ReviewGlow::paint(QPainter* painter) {
    const qreal ratio = painter->device()->devicePixelRatioF();
    QImage drawn = image(ratio);
    if (drawn.isNull())
        return;
    // Whole pixels from the item's corner, so the shapes' points land where they stand in the item.
    drawn.setDevicePixelRatio(ratio);
    painter->drawImage(QPointF(0, 0), drawn);
}

QImage ReviewGlow::image(qreal devicePixelRatio) const {
    const QSize pixels = pixelSize(devicePixelRatio);
    if (color_.alpha() == 0 || pixels.isEmpty())
        return {};
    // Names every value the picture depends on; a new property that alters the drawing must be
    // added, or glows would share a wrong picture. The texts go in last, because a later arg would
    // take a "%1" inside them for a placeholder.
    const QString key = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(devicePixelRatio)
                            .arg(blur_.radius)
                            .arg(blur_.samples)
                            .arg(blur_.spread)
                            .arg(color_.rgba(), 0, 16)
                            .arg(discSide_)
                            .arg(ringSafety_ + '/' + symbol_ + '/' + QString::number(symbolSize_));
    {
        // Held for the lookup only. Returning a QImage copies a shared handle, not the pixels, and
        // the slow blur below runs without the lock.
        const QMutexLocker lock(&keptLock);
        if (const QImage* image = kept().object(key))
            return *image;
    }
    QImage coverage(pixels, QImage::Format_ARGB32_Premultiplied);
    coverage.fill(Qt::transparent);
    {
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.scale(devicePixelRatio, devicePixelRatio);
        const QPointF centre(width() / 2, height() / 2);
        if (discSide_ > 0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawEllipse(centre, discSide_ / 2, discSide_ / 2);
        }
        if (const auto safety = parse<Safety>(ringSafety_.toStdString())) {
            // The item is wider than its shape by the blur radius on each side: a 40-point box
            // with radius 8 gives an outer radius of 12.
            const double outer = std::min(width(), height()) / 2 - blur_.radius;
            ReviewRing::draw(painter, centre, outer, *safety, Qt::white, QBrush(Qt::white));
        }
        if (symbolShape_ && symbolSize_ > 0) {
            const QImage symbol = symbolShape_->image(devicePixelRatio);
            if (!symbol.isNull())
                painter.drawImage(QRectF(centre.x() - symbolSize_ / 2, centre.y() - symbolSize_ / 2,
                                         symbolSize_, symbolSize_),
                                  symbol);
        }
    }
    const QImage out = glow(coverage, blur_, devicePixelRatio, color_);
    // Two threads may blur the same look at once; the later insert replaces the earlier, equal
    // picture.
    const QMutexLocker lock(&keptLock);
    kept().insert(key, new QImage(out));
    return out;
}

std::vector<float> ReviewGlow::blurred(const std::vector<float>& grid, std::size_t width, bool across,
                                       Blur blur, double scale) {
    // As the effects compute it: whole samples and taps, the radius in device pixels.
    const int taps = int(blur.samples * scale) / 2;
    const double radius = blur.radius * scale;
    const double deviation = (radius + 1) / 3.3333;
    // Spread 0 gives 0.98, spread 0.5 gives 0.51. The smaller the divisor, the stronger the edge.
    const double thickness = std::clamp(1 - blur.spread * 0.98, 0.0, 0.98);
    const double spacing = taps > 0 ? radius / taps : 0;
    // Every tap lies the same distance from its pixel: the taps fold into one weight per whole
    // offset, a tap between two pixels reading both as a texture's linear filtering does.
    const int reach = int(std::ceil(taps * spacing)) + 1;
    std::vector<double> kernel(std::size_t(2 * reach + 1), 0.0);
    double sum = 0;
    for (int i = -taps; i <= taps; ++i) {
        const double weight = std::exp(-double(i) * i / (2 * deviation * deviation));
        sum += weight;
        const double position = i * spacing;
        const double below = std::floor(position);
        const double fraction = position - below;
        // A tap at 2.25 gives 0.75 of its weight to offset 2 and 0.25 to offset 3; its mirror at
        // -2.25 floors to -3 and splits the same way, keeping the kernel symmetric.
        kernel[std::size_t(int(below) + reach)] += weight * (1 - fraction);
        kernel[std::size_t(int(below) + 1 + reach)] += weight * fraction;
    }
    // The weights then add up to 1 / thickness, not 1. The tiny fallback avoids dividing by zero
    // when a spread well above 1 clamps the thickness to 0.
    for (double& weight : kernel)
        weight /= sum * (thickness > 0 ? thickness : 1e-9);

    const std::size_t height = width > 0 ? grid.size() / width : 0;
    const std::size_t lines = across ? height : width;
    const std::size_t length = across ? width : height;
    const std::size_t stride = across ? 1 : width;
    // One line at a time with a clear border the kernel's reach wide, as the effects' transparent
    // border is.
    std::vector<double> line(length + std::size_t(2 * reach), 0.0);
    std::vector<float> out(grid.size(), 0.f);
    for (std::size_t l = 0; l < lines; ++l) {
        const std::size_t first = across ? l * width : l;
        // Only the middle is overwritten for each line; the borders keep their zeros, so the
        // buffer needs no clearing in between.
        for (std::size_t n = 0; n < length; ++n)
            line[n + std::size_t(reach)] = grid[first + n * stride];
        for (std::size_t n = 0; n < length; ++n) {
            double total = 0;
            for (std::size_t k = 0; k < kernel.size(); ++k)
                total += kernel[k] * line[n + k];
            // The clamp is needed because the kernel adds up to more than 1: full coverage at
            // spread 0.5 would give about 1.96.
            out[first + n * stride] = float(std::clamp(total, 0.0, 1.0));
        }
    }
    return out;
}

QImage ReviewGlow::glow(const QImage& coverage, Blur blur, double scale, const QColor& color) {
    const QImage shapes = coverage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const auto width = std::size_t(shapes.width());
    const auto height = std::size_t(shapes.height());
    std::vector<float> grid(width * height);
    for (std::size_t y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shapes.constScanLine(int(y)));
        for (std::size_t x = 0; x < width; ++x)
            grid[y * width + x] = float(qAlpha(line[x])) / 255.f;
    }
    // The first pass lands in an 8-bit texture before the second reads it.
    std::vector<float> across = blurred(grid, width, true, blur, scale);
    for (float& value : across)
        value = std::round(value * 255.f) / 255.f;
    const std::vector<float> both = blurred(across, width, false, blur, scale);

    QImage out(shapes.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb tint = color.rgba();
    for (std::size_t y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(int(y)));
        for (std::size_t x = 0; x < width; ++x) {
            // The format is premultiplied, so the channels are scaled by the same factor as the
            // alpha. Coverage 0.5 with tint alpha 128 and red 200 gives a factor of 0.251, stored
            // as red 50 and alpha 64.
            const double a = both[y * width + x] * qAlpha(tint) / 255.0;
            const auto channel = [&](int value) { return int(std::lround(value * a)); };
            line[x] = qRgba(channel(qRed(tint)), channel(qGreen(tint)), channel(qBlue(tint)),
                            int(std::lround(255 * a)));
        }
    }
    return out;
}

} // namespace kelvarin
