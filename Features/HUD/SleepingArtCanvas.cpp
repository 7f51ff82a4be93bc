#include "Features/HUD/SleepingArtCanvas.h"

#include <QThread>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>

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
    // The painter is used by one thread at a time: this one (the render thread) waits until the art
    // is drawn. A mutex and condition variable, not a semaphore: GCC 12's semaphores can lose a
    // wake-up, and the thread sanitizer sees this hand-over.
    std::mutex lock;
    std::condition_variable signal;
    bool drawn = false;
    const bool handed = !pool->contains(QThread::currentThread()) && pool->tryStart([&, this, painter] {
        paintArt(painter);
        // Notified under the lock: the waiter cannot return and destroy these before it is done.
        const std::lock_guard held(lock);
        drawn = true;
        signal.notify_one();
    });
    if (handed) {
        std::unique_lock held(lock);
        signal.wait(held, [&] { return drawn; });
    } else {
        paintArt(painter);
    }
}

} // namespace kelvarin
