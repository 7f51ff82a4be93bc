/*
 * Runs a single delay on the interface clock and signals when it has elapsed; a length set during
 * a wait applies from the next start.
 */
#include "Features/Overview/ClockDelay.h"

namespace kelvarin {

void ClockDelay::setSeconds(double seconds) {
    if (seconds == seconds_)
        return;
    seconds_ = seconds;
    Q_EMIT secondsChanged();
}

void ClockDelay::start() {
    const bool was = running();
    timer_ = InterfaceClock::current().after(seconds_, [this] {
        timer_.reset();
        Q_EMIT runningChanged();
        Q_EMIT elapsed();
    });
    // A restart during a wait leaves the running state as it was, so nothing is signalled.
    if (!was)
        Q_EMIT runningChanged();
}

void ClockDelay::stop() {
    if (!timer_)
        return;
    timer_.reset();
    Q_EMIT runningChanged();
}

} // namespace kelvarin
