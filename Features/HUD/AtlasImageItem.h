#pragma once

#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace kelvarin {

// An item that shows one drawing of its own, drawn into an image and put in the scene graph's
// shared texture atlas: four vertices, and items of one kind next to each other in the drawing
// order (a column of rows, a layer of pins) are drawn together in one batch. A subclass says what
// the drawing is and where it stands, and calls `redraw` when it changes; a new size or pixel ratio
// draws it again by itself.
class AtlasImageItem : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit AtlasImageItem(QQuickItem* parent = nullptr);

    // The drawing at a device pixel ratio. Called on the render thread while the item's thread
    // waits, so it may read the item's properties.
    virtual QImage image(qreal devicePixelRatio = 1) const = 0;

protected:
    // Where the drawing stands in the item; the whole item unless said otherwise.
    virtual QRectF imageRect() const { return boundingRect(); }
    void redraw();

    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    bool drawingChanged_ = true;
};

} // namespace kelvarin
