#pragma once

#include "Features/HUD/SleepingArtCanvas.h"

#include <QPointF>
#include <QtQml/qqmlregistration.h>

namespace kelvarin {

// Draws the sleeping vault (SleepingVault) into its item: rings, plate, grid, body, ribs and lid,
// in the signal colours, or the warning colours with dashed outlines while locked. The view
// around it supplies its scheme's colours and the clock's tick; the lock is an item of that view,
// placed at `lockAnchor`.
class SleepingVaultCanvas : public kelvarin::SleepingSignalCanvas {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double lidLift READ lidLift WRITE setLidLift NOTIFY inputChanged)
    Q_PROPERTY(QPointF lockAnchor READ lockAnchor NOTIFY inputChanged)
    Q_PROPERTY(QString lockSymbol READ lockSymbol NOTIFY inputChanged)
public:
    explicit SleepingVaultCanvas(QQuickItem* parent = nullptr);

    double lidLift() const { return lidLift_; }
    void setLidLift(double v) { set(lidLift_, v); }
    QPointF lockAnchor() const;
    QString lockSymbol() const;
    double canvasOpacity() const override;

    void paintArt(QPainter* painter) override;

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    double angle() const;

    double lidLift_ = 0;
};

} // namespace kelvarin
