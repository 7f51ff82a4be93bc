#pragma once

#include <QColor>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace kelvarin {

// Draws the sleeping vault (SleepingVault) into its item: rings, plate, grid, body, ribs and lid,
// in the signal colours, or the warning colours with dashed outlines while locked. The view
// around it supplies its scheme's colours and the clock's tick; the lock is an item of that view,
// placed at `lockAnchor`.
class SleepingVaultCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double lidLift READ lidLift WRITE setLidLift NOTIFY inputChanged)
    Q_PROPERTY(bool isLocked READ isLocked WRITE setLocked NOTIFY inputChanged)
    Q_PROPERTY(double time READ time WRITE setTime NOTIFY inputChanged)
    Q_PROPERTY(bool moves READ moves WRITE setMoves NOTIFY inputChanged)
    Q_PROPERTY(bool sways READ sways WRITE setSways NOTIFY inputChanged)
    Q_PROPERTY(bool increasedContrast READ increasedContrast WRITE setIncreasedContrast NOTIFY inputChanged)
    // Signal steps 9 and 12, warning step 9 and signal step 1 of the view's scheme.
    Q_PROPERTY(QColor edgeColor MEMBER edge_ NOTIFY colorsChanged)
    Q_PROPERTY(QColor brightEdgeColor MEMBER bright_ NOTIFY colorsChanged)
    Q_PROPERTY(QColor warningEdgeColor MEMBER warning_ NOTIFY colorsChanged)
    Q_PROPERTY(QColor baseColor MEMBER base_ NOTIFY colorsChanged)
    Q_PROPERTY(QPointF lockAnchor READ lockAnchor NOTIFY inputChanged)
    Q_PROPERTY(QString lockSymbol READ lockSymbol NOTIFY inputChanged)
    Q_PROPERTY(double canvasOpacity READ canvasOpacity NOTIFY inputChanged)
public:
    explicit SleepingVaultCanvas(QQuickItem* parent = nullptr);

    double lidLift() const { return lidLift_; }
    void setLidLift(double v) { set(lidLift_, v); }
    bool isLocked() const { return locked_; }
    void setLocked(bool v) { set(locked_, v); }
    double time() const { return time_; }
    void setTime(double v) { set(time_, v); }
    bool moves() const { return moves_; }
    void setMoves(bool v) { set(moves_, v); }
    bool sways() const { return sways_; }
    void setSways(bool v) { set(sways_, v); }
    bool increasedContrast() const { return increasedContrast_; }
    void setIncreasedContrast(bool v) { set(increasedContrast_, v); }
    QPointF lockAnchor() const;
    QString lockSymbol() const;
    double canvasOpacity() const;

    void paint(QPainter* painter) override;

signals:
    void inputChanged();
    void colorsChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    template <class T> void set(T& field, T value) {
        if (field == value)
            return;
        field = value;
        emit inputChanged();
        update();
    }
    double angle() const;

    double lidLift_ = 0;
    bool locked_ = false;
    double time_ = 0;
    bool moves_ = false;
    bool sways_ = false;
    bool increasedContrast_ = false;
    QColor edge_, bright_, warning_, base_;
};

} // namespace kelvarin
