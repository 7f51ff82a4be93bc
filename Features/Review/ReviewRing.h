#pragma once

#include "Features/Review/Safety.h"

#include <QColor>
#include <QPainter>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace kelvarin {

// The ring of a group's safety class around its icon in the detail: a 2-point stroke inside the
// circle for safe, dashed for check first, a 2.5-point band in the ember colours for one way. A
// shape drawn through a multisampled layer drew it before; painted, it is one texture.
class ReviewRing : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString safety READ safetyText WRITE setSafetyText NOTIFY lookChanged)
    // The stroke of safe and check first.
    Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor NOTIFY lookChanged)
    // The one-way band, leading to trailing.
    Q_PROPERTY(QColor emberStart READ emberStart WRITE setEmberStart NOTIFY lookChanged)
    Q_PROPERTY(QColor emberMiddle READ emberMiddle WRITE setEmberMiddle NOTIFY lookChanged)
    Q_PROPERTY(QColor emberEnd READ emberEnd WRITE setEmberEnd NOTIFY lookChanged)

public:
    explicit ReviewRing(QQuickItem* parent = nullptr);

    QString safetyText() const;
    void setSafetyText(const QString& text);
    QColor strokeColor() const { return strokeColor_; }
    void setStrokeColor(const QColor& color);
    QColor emberStart() const { return ember_[0]; }
    void setEmberStart(const QColor& color);
    QColor emberMiddle() const { return ember_[1]; }
    void setEmberMiddle(const QColor& color);
    QColor emberEnd() const { return ember_[2]; }
    void setEmberEnd(const QColor& color);

    void paint(QPainter* painter) override;

    // The ring of `outer` points in radius around `centre`: the band filled with `band`, the
    // stroke drawn in `stroke`.
    static void draw(QPainter& painter, QPointF centre, double outer, Safety safety, const QColor& stroke,
                     const QBrush& band);

signals:
    void lookChanged();

private:
    template <class T> void change(T& field, const T& value);

    Safety safety_ = Safety::safe;
    QColor strokeColor_;
    QColor ember_[3];
};

} // namespace kelvarin
