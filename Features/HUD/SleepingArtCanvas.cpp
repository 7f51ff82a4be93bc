#include "Features/HUD/SleepingArtCanvas.h"

namespace kelvarin {

SleepingArtCanvas::SleepingArtCanvas(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setOpaquePainting(false);
    connect(this, &SleepingArtCanvas::colorsChanged, this, [this] { update(); });
}

} // namespace kelvarin
