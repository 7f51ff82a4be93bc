#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class QWindow;

namespace kelvarin {

// Where a window opens over another: centred on it, then moved whole into the free area of the
// screen, its frame included. The window manager leaves a window where it is asked to open it.
class WindowPlacement : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    static WindowPlacement* create(QQmlEngine*, QJSEngine*) { return new WindowPlacement; }

    // Moves `window` (not yet shown) to where it opens over `over`, inside the free area of the
    // screen `over` stands on.
    Q_INVOKABLE static void placeOver(QWindow* window, QWindow* over);

    // The top left corner of the window's inside, for a window of `size` inside a frame of `frame`,
    // centred on `over` and moved whole into `available`; one larger than `available` keeps its
    // title bar's top left corner in it.
    static QPoint centredWithin(const QRect& available, const QRect& over, const QSize& size,
                                const QMargins& frame);
};

} // namespace kelvarin
