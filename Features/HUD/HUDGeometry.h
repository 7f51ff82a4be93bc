#pragma once

#include <QObject>
#include <QPointF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace kelvarin {

// The HUD's shapes for QML paths (PathPolyline, PathMultiline), computed where tests reach them.
class HUDGeometry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static HUDGeometry* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE QVariantList chamfer(qreal width, qreal height, qreal cut) const;
    Q_INVOKABLE QVariantList brackets(qreal x, qreal y, qreal width, qreal height, qreal length) const;
    Q_INVOKABLE QVariantList scanlines(qreal width, qreal height) const;
    Q_INVOKABLE int litCount(int count, double fraction) const;
    Q_INVOKABLE double clampedShare(double share) const;
    // The scan beam's tail: at most 140 behind the beam, never beyond the area's left edge.
    Q_INVOKABLE double beamTail(double position, double areaX) const;
};

} // namespace kelvarin
