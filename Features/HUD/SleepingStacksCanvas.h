#pragma once

#include "DesignSystem/IsoProjection.h"
#include "Features/HUD/SleepingArtCanvas.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace kelvarin {

// Draws the sleeping stacks (SleepingStacks) into its item: plate, dashed pads, the slabs back to
// front lit as the progress passes them, then each stack's name on a dark label. The view around it
// supplies its scheme's colours and the clock's tick.
class SleepingStacksCanvas : public kelvarin::SleepingSignalCanvas {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList names READ names WRITE setNames NOTIFY inputChanged)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY inputChanged)
    // Warning step 11 of the view's scheme, for the names while locked.
    Q_PROPERTY(QColor warningTextColor MEMBER warningText_ NOTIFY colorsChanged)
    Q_PROPERTY(int stackCount READ stackCount NOTIFY inputChanged)
public:
    explicit SleepingStacksCanvas(QQuickItem* parent = nullptr);

    QStringList names() const { return names_; }
    void setNames(const QStringList& v) { set(names_, v); }
    double progress() const { return progress_; }
    void setProgress(double v) { set(progress_, v); }
    double canvasOpacity() const override;
    int stackCount() const;

    void paintArt(QPainter* painter) override;

    // The box under a stack's label, centred on its anchor: the name measured in the label font
    // within 400 × 40, grown by 6 points left and right and 2 above and below.
    static QRectF labelBox(Point anchor, const QString& name, const QFont& font);

private:
    QStringList names_;
    double progress_ = 0;
    QColor warningText_;
};

} // namespace kelvarin
