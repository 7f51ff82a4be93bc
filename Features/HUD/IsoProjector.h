#pragma once

#include "DesignSystem/IsoProjection.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kelvarin {

// Channel-wise blend of two colours in their gamma-encoded values, opaque; t is not clamped.
QColor mixColors(const QColor& a, const QColor& b, double t);

// The idle art's projection for QML drawings: ground x, z and a height to view points, and the
// visible faces of a box ({points, isTop, shade}), in painting order. A binding does not see what
// point() and box() read, so one that calls them reads `revision` too and follows every change:
//   Repeater { model: (iso.revision, iso.box(0, 0, 1, 1, 0, 40)) ... }
class IsoProjector : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QPointF center MEMBER center_ NOTIFY changed)
    Q_PROPERTY(double cell MEMBER cell_ NOTIFY changed)
    Q_PROPERTY(QPointF anchor MEMBER anchor_ NOTIFY changed)
    Q_PROPERTY(double scale MEMBER scale_ NOTIFY changed)
    Q_PROPERTY(QPointF offset MEMBER offset_ NOTIFY changed)
    Q_PROPERTY(double angle MEMBER angle_ NOTIFY changed) // radians about the vertical axis
    Q_PROPERTY(int revision READ revision NOTIFY changed)
public:
    explicit IsoProjector(QObject* parent = nullptr);
    int revision() const { return revision_; }
    IsoProjection projection() const;
    Q_INVOKABLE QPointF point(double x, double z, double h) const;
    Q_INVOKABLE QVariantList box(double x0, double z0, double x1, double z1, double base,
                                 double height) const;
    // Channel-wise blend of two colours, opaque; t is not clamped.
    Q_INVOKABLE QColor mix(const QColor& a, const QColor& b, double t) const;

signals:
    void changed();

private:
    QPointF center_;
    double cell_ = 1;
    QPointF anchor_;
    double scale_ = 1;
    QPointF offset_;
    double angle_ = 0;
    int revision_ = 0;
};

} // namespace kelvarin
