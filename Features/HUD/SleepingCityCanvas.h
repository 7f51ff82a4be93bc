#pragma once

#include "Features/HUD/SleepingArtCanvas.h"

#include <QColor>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kelvarin {

// Draws the sleeping town (SleepingCity) into its item: ground plate, roads, then the towers'
// faces back to front. The view around it supplies the colours of its scheme and the clock's tick;
// the lock tags are items of that view, placed at `anchorPoints`.
class SleepingCityCanvas : public kelvarin::SleepingArtCanvas {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY inputChanged)
    Q_PROPERTY(double locked READ locked WRITE setLocked NOTIFY inputChanged)
    // The art's colours in the scheme of the view: wire, top, amber, dark and shadow, then the
    // six category colours in palette order.
    Q_PROPERTY(QColor wireColor MEMBER wire_ NOTIFY colorsChanged)
    Q_PROPERTY(QColor topColor MEMBER top_ NOTIFY colorsChanged)
    Q_PROPERTY(QColor amberColor MEMBER amber_ NOTIFY colorsChanged)
    Q_PROPERTY(QColor darkColor MEMBER dark_ NOTIFY colorsChanged)
    Q_PROPERTY(QColor shadowColor MEMBER shadow_ NOTIFY colorsChanged)
    Q_PROPERTY(QVariantList categoryColors MEMBER categories_ NOTIFY colorsChanged)
    // Where the towers that carry lock tags stand: the top centre of each, in item coordinates.
    Q_PROPERTY(QVariantList anchorPoints READ anchorPoints NOTIFY inputChanged)
    // The canvas breathes while the town sleeps; the tags beside it do not.
    Q_PROPERTY(double breathing READ breathing NOTIFY inputChanged)
public:
    explicit SleepingCityCanvas(QQuickItem* parent = nullptr);

    double progress() const { return progress_; }
    void setProgress(double v) { set(progress_, v); }
    double locked() const { return locked_; }
    void setLocked(double v) { set(locked_, v); }
    QVariantList anchorPoints() const;
    double breathing() const;

    void paintArt(QPainter* painter) override;

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QColor category(int sector) const;

    double progress_ = 0;
    double locked_ = 0;
    QColor wire_, top_, amber_, dark_, shadow_;
    QVariantList categories_;
};

} // namespace kelvarin
