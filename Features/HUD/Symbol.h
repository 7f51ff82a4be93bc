#pragma once

#include "AtlasImageItem.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

namespace kelvarin {

// One of the project's own symbols (Features/HUD/assets/symbols/<name>.svg), looked up by the
// name the screens use ("lock.fill") and tinted in one colour:
//   Symbol { name: "lock.fill"; color: Scheme.palette.warning.step9; size: 10 }
// An unknown name draws a placeholder box and is logged once. To add a symbol, drop its SVG
// (drawn in black on a transparent ground, square view box) into assets/symbols/.
// Drawn from the shared atlas: symbols next to each other in the drawing order share one draw.
class Symbol : public kelvarin::AtlasImageItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(bool known READ known NOTIFY nameChanged)
public:
    explicit Symbol(QQuickItem* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& name);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    qreal size() const { return size_; }
    void setSize(qreal size);
    bool known() const;

    // The resource of a symbol name, or empty when the project has no such symbol.
    static QString resourceFor(const QString& name);

    // The drawing of the symbol's square at a device pixel ratio, kept per shape, size and colour.
    QImage image(qreal devicePixelRatio = 1) const override;

signals:
    void nameChanged();
    void colorChanged();
    void sizeChanged();

protected:
    // The largest square the item holds, centred.
    QRectF imageRect() const override;

private:
    QString name_;
    QColor color_ = Qt::black;
    qreal size_ = 12;
};

} // namespace kelvarin
