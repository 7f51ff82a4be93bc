#include "Features/HUD/SleepingArtCanvas.h"

#include <QThread>
#include <QThreadPool>

#include <semaphore>

namespace kelvarin {

SleepingArtCanvas::SleepingArtCanvas(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setOpaquePainting(false);
    connect(this, &SleepingArtCanvas::colorsChanged, this, [this] { update(); });
}

// Qt's raster engine hands each fill of about a hundred spans or more to the global thread pool
// in parts and waits for them, unless it already runs on one of that pool's threads. The art's
// many small antialiased faces and edges made a frame a few thousand such hand-offs, each costing
// kernel wake-ups on both sides, far more than the fill (a frame of the town: 0.3 s of processor
// time against 20 ms). Painting the whole frame on one of those threads costs one hand-off; where
// none is free it paints here as before.
void SleepingArtCanvas::paint(QPainter* painter) {
    QThreadPool* pool = QThreadPool::globalInstance();
    // The painter is used by one thread at a time: this one waits until the art is drawn (a
    // standard semaphore, whose hand-over the thread sanitizer sees, unlike Qt's).
    std::binary_semaphore drawn(0);
    const bool handed = !pool->contains(QThread::currentThread()) && pool->tryStart([this, painter, &drawn] {
        paintArt(painter);
        drawn.release();
    });
    if (handed)
        drawn.acquire();
    else
        paintArt(painter);
}

} // namespace kelvarin
