#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace kelvarin {

// What every canvas of the idle art takes from the view around it: the sleeping clock's tick,
// whether the art may turn and breathe, and the contrast setting. A changed input repaints and
// signals `inputChanged`, which the canvases' derived values notify with too; a changed colour
// repaints.
class SleepingArtCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(double time READ time WRITE setTime NOTIFY inputChanged)
    Q_PROPERTY(bool moves READ moves WRITE setMoves NOTIFY inputChanged)
    Q_PROPERTY(bool sways READ sways WRITE setSways NOTIFY inputChanged)
    Q_PROPERTY(bool increasedContrast READ increasedContrast WRITE setIncreasedContrast NOTIFY inputChanged)
public:
    explicit SleepingArtCanvas(QQuickItem* parent = nullptr);

    double time() const { return time_; }
    void setTime(double v) { set(time_, v); }
    bool moves() const { return moves_; }
    void setMoves(bool v) { set(moves_, v); }
    bool sways() const { return sways_; }
    void setSways(bool v) { set(sways_, v); }
    bool increasedContrast() const { return increasedContrast_; }
    void setIncreasedContrast(bool v) { set(increasedContrast_, v); }

    // Paints the art through paintArt() on a thread of Qt's image pool (see the source for why).
    void paint(QPainter* painter) final;

signals:
    void inputChanged();
    void colorsChanged();

protected:
    // Draws the art in item coordinates; the window's drawing waits for it, as for paint().
    virtual void paintArt(QPainter* painter) = 0;

    template <class T> void set(T& field, T value) {
        if (field == value)
            return;
        field = value;
        emit inputChanged();
        update();
    }

    double time_ = 0;
    bool moves_ = false;
    bool sways_ = false;
    bool increasedContrast_ = false;
};

// Idle art drawn in the signal colours of the view's scheme, or in its warning colours while
// locked, at an opacity that breathes with the clock.
class SleepingSignalCanvas : public kelvarin::SleepingArtCanvas {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool isLocked READ isLocked WRITE setLocked NOTIFY inputChanged)
    // Signal steps 9 and 12, warning step 9 and signal step 1 of the view's scheme.
    Q_PROPERTY(QColor edgeColor MEMBER edge_ NOTIFY colorsChanged)
    Q_PROPERTY(QColor brightEdgeColor MEMBER bright_ NOTIFY colorsChanged)
    Q_PROPERTY(QColor warningEdgeColor MEMBER warning_ NOTIFY colorsChanged)
    Q_PROPERTY(QColor baseColor MEMBER base_ NOTIFY colorsChanged)
    Q_PROPERTY(double canvasOpacity READ canvasOpacity NOTIFY inputChanged)
public:
    using SleepingArtCanvas::SleepingArtCanvas;

    bool isLocked() const { return locked_; }
    void setLocked(bool v) { set(locked_, v); }
    virtual double canvasOpacity() const = 0;

protected:
    bool locked_ = false;
    QColor edge_, bright_, warning_, base_;
};

} // namespace kelvarin
