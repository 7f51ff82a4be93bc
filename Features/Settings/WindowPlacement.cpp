#include "Features/Settings/WindowPlacement.h"

#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace kelvarin {

void WindowPlacement::placeOver(QWindow* window, QWindow* over) {
    if (!window || !over)
        return;
    const QScreen* screen = over->screen();
    if (!screen)
        return;
    // The frame is known only once the window has shown; until then the usual title bars and
    // borders stand in for it.
    QMargins frame = window->frameMargins();
    if (frame.isNull())
        frame = QMargins(4, 44, 4, 4);
    window->setPosition(centredWithin(screen->availableGeometry(), over->geometry(), window->size(), frame));
}

QPoint WindowPlacement::centredWithin(const QRect& available, const QRect& over, const QSize& size,
                                      const QMargins& frame) {
    QRect framed(QPoint(0, 0), size.grownBy(frame));
    framed.moveCenter(over.center());
    if (available.isValid()) {
        // The right and bottom edges first, then the left and top ones: a window larger than the
        // area keeps its title bar on the screen.
        framed.moveRight(std::min(framed.right(), available.right()));
        framed.moveBottom(std::min(framed.bottom(), available.bottom()));
        framed.moveLeft(std::max(framed.left(), available.left()));
        framed.moveTop(std::max(framed.top(), available.top()));
    }
    return framed.topLeft() + QPoint(frame.left(), frame.top());
}

} // namespace kelvarin
