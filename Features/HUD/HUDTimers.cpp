#include "HUDTimers.h"

#include "HUDReadout.h"
#include "Theme.h"

namespace kelvarin {

void ScanFinishing::setPhase(const QString& phase) {
    if (phase_ == phase && seen_)
        return;
    const QString old = phase_;
    const bool first = !seen_;
    phase_ = phase;
    seen_ = true;
    emit phaseChanged();
    // The phase present when the view is first shown is no transition.
    if (first || old != QLatin1String("scanning") || phase != QLatin1String("done"))
        return;
    setActive(true);
    if (timers_.size() > 8)
        timers_.erase(timers_.begin()); // long fired; keeps the list short
    timers_.push_back(InterfaceClock::current().after(duration, [this] { setActive(false); }));
}

void ScanFinishing::setActive(bool active) {
    if (active_ == active)
        return;
    active_ = active;
    emit activeChanged();
}

void ElapsedClock::setStartedAt(const QDateTime& at) {
    if (startedAt_ == at)
        return;
    startedAt_ = at;
    refresh();
}

void ElapsedClock::setRunning(bool running) {
    if (running_ == running)
        return;
    running_ = running;
    emit runningChanged();
    if (complete_)
        tick();
}

void ElapsedClock::componentComplete() {
    complete_ = true;
    tick();
}

void ElapsedClock::refresh() {
    const QDateTime now = InterfaceClock::current().wall();
    const QDateTime start = startedAt_.isValid() ? startedAt_ : now;
    const QString text = QString::fromStdString(HUDReadout::elapsed(double(start.msecsTo(now)) / 1000.0));
    if (text == text_)
        return;
    text_ = text;
    emit textChanged();
}

void ElapsedClock::tick() {
    refresh();
    timer_ = running_ ? InterfaceClock::current().after(1.0, [this] { tick(); }) : nullptr;
}

SleepingClock::SleepingClock(QObject* parent)
    : QObject(parent), state_(InterfaceClock::current().monotonic()) {
    connect(&Theme::instance(), &Theme::accessibilityChanged, this, [this] { schedule(); });
}

SleepingClockState::Environment SleepingClock::environment() const {
    return {.isLive = isLive_,
            .reduceMotion = Theme::instance().reduceMotion(),
            .windowInactive = !windowActive_};
}

void SleepingClock::setIsLive(bool live) {
    if (isLive_ == live)
        return;
    isLive_ = live;
    emit environmentChanged();
    schedule();
}

void SleepingClock::setWindowActive(bool active) {
    if (windowActive_ == active)
        return;
    windowActive_ = active;
    emit environmentChanged();
    // Coming back from an inactive window wakes the art.
    if (active)
        wake();
    schedule();
}

void SleepingClock::wake() {
    if (state_.startSway(InterfaceClock::current().monotonic()))
        armSettle();
    schedule();
}

void SleepingClock::componentComplete() {
    armSettle();
    schedule();
}

void SleepingClock::armSettle() {
    settleTimer_ = InterfaceClock::current().after(SleepingClockState::swayPeriod, [this] {
        state_.settle(InterfaceClock::current().monotonic());
        schedule();
    });
}

void SleepingClock::sample() {
    const SleepingTick tick = state_.tick(InterfaceClock::current().monotonic(), environment());
    if (tick == tick_)
        return;
    tick_ = tick;
    emit tickChanged();
}

void SleepingClock::schedule() {
    sample();
    sampleTimer_ = state_.isSwaying(environment())
                       ? InterfaceClock::current().after(1.0 / 12.0, [this] { schedule(); })
                       : nullptr;
}

} // namespace kelvarin
