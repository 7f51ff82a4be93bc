#pragma once

#include "Features/Shell/RailBuilding.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kelvarin {

// Draws a rail item's building in the colours its view chose: the plate, each face filled with
// its glow and outline, the detail lines and, when given a colour, the lit windows. Painted, not
// scripted: the selected building redraws on every breath.
class RailBuildingArt : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY lookChanged)
    // One map a face, in the art's face order: "fill", "outline" and "glow" colours.
    Q_PROPERTY(QVariantList faceColors READ faceColors WRITE setFaceColors NOTIFY lookChanged)
    Q_PROPERTY(QColor plateFill READ plateFill WRITE setPlateFill NOTIFY lookChanged)
    Q_PROPERTY(QColor plateStroke READ plateStroke WRITE setPlateStroke NOTIFY lookChanged)
    Q_PROPERTY(QColor detailStroke READ detailStroke WRITE setDetailStroke NOTIFY lookChanged)
    // Transparent: the windows stay dark.
    Q_PROPERTY(QColor windowFill READ windowFill WRITE setWindowFill NOTIFY lookChanged)
    Q_PROPERTY(bool glows READ glows WRITE setGlows NOTIFY lookChanged)

public:
    struct FaceLook {
        QColor fill, outline, glow;
    };

    explicit RailBuildingArt(QQuickItem* parent = nullptr);

    QString target() const { return target_; }
    void setTarget(const QString& target);
    QVariantList faceColors() const { return faceColors_; }
    void setFaceColors(const QVariantList& colors);
    QColor plateFill() const { return plateFill_; }
    void setPlateFill(const QColor& color);
    QColor plateStroke() const { return plateStroke_; }
    void setPlateStroke(const QColor& color);
    QColor detailStroke() const { return detailStroke_; }
    void setDetailStroke(const QColor& color);
    QColor windowFill() const { return windowFill_; }
    void setWindowFill(const QColor& color);
    bool glows() const { return glows_; }
    void setGlows(bool glows);

    void paint(QPainter* painter) override;

signals:
    void lookChanged();

private:
    template <class T> void change(T& field, const T& value);

    QString target_;
    std::optional<RailBuilding> art_;
    QVariantList faceColors_;
    std::vector<FaceLook> looks_;
    QColor plateFill_ = Qt::transparent;
    QColor plateStroke_ = Qt::transparent;
    QColor detailStroke_ = Qt::transparent;
    QColor windowFill_ = Qt::transparent;
    bool glows_ = true;
};

} // namespace kelvarin
