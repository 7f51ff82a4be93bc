#pragma once

#include "Features/HUD/InterfaceClock.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kelvarin {

// A one-shot wait on the interface clock, so tests and the screenshot harness decide when it ends:
//   ClockDelay { id: hold; seconds: 4; onElapsed: tag.hide() }  ...  hold.start()
// Starting again restarts the wait; destroying it cancels the wait.
class ClockDelay : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double seconds READ seconds WRITE setSeconds NOTIFY secondsChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    using QObject::QObject;

    double seconds() const { return seconds_; }
    void setSeconds(double seconds);
    bool running() const { return timer_ != nullptr; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();

Q_SIGNALS:
    void secondsChanged();
    void runningChanged();
    void elapsed();

private:
    double seconds_ = 0;
    std::unique_ptr<ClockTimer> timer_;
};

} // namespace kelvarin
