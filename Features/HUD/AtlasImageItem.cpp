/*
 * Keeps one image node for the item and makes a new texture only when drawingChanged_ is set.
 * redraw sets it and schedules the updatePaintNode call that clears it; other updates just refresh
 * the node's rectangle and filtering.
 */
#include "AtlasImageItem.h"

#include <QQuickWindow>
#include <QSGImageNode>

namespace kelvarin {

AtlasImageItem::AtlasImageItem(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

void AtlasImageItem::redraw() {
    drawingChanged_ = true;
    update();
}

void AtlasImageItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        redraw();
}

void AtlasImageItem::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged)
        redraw();
}

QSGNode* AtlasImageItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData* /*data*/) {
    auto* node = static_cast<QSGImageNode*>(old);
    const QRectF rect = imageRect();
    if (rect.isEmpty()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // The node deletes its texture when another replaces it or the node itself goes. A fresh
        // node has none, so the drawing is made even if nothing changed.
        node->setOwnsTexture(true);
        drawingChanged_ = true;
    }
    if (drawingChanged_) {
        const QImage drawing = image(window()->effectiveDevicePixelRatio());
        // The flag stays set here, so the next update asks for the drawing again.
        if (drawing.isNull()) {
            delete node;
            return nullptr;
        }
        node->setTexture(window()->createTextureFromImage(drawing, QQuickWindow::TextureCanUseAtlas));
        drawingChanged_ = false;
    }
    node->setRect(rect);
    node->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    return node;
}

} // namespace kelvarin
