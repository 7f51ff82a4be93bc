#pragma once

#include "Features/HUD/SleepingArtCanvas.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kelvarin {

// Draws the sleeping blocks (SleepingBlocks) into its item: plate, grid, then the blocks' faces
// back to front, each lit as the scan's progress passes it. The view around it supplies its
// scheme's colours and the clock's tick; the lock badge and the size tags are items of that view,
// placed at `lockAnchor` and `tagAnchors`.
class SleepingBlocksCanvas : public kelvarin::SleepingSignalCanvas {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY inputChanged)
    Q_PROPERTY(QPointF lockAnchor READ lockAnchor NOTIFY inputChanged)
    Q_PROPERTY(QVariantList tagAnchors READ tagAnchors NOTIFY inputChanged)
public:
    explicit SleepingBlocksCanvas(QQuickItem* parent = nullptr);

    double progress() const { return progress_; }
    void setProgress(double v) { set(progress_, v); }
    QPointF lockAnchor() const;
    QVariantList tagAnchors() const;
    double canvasOpacity() const override;

    void paintArt(QPainter* painter) override;

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    double angle() const;

    double progress_ = 0;
};

} // namespace kelvarin
