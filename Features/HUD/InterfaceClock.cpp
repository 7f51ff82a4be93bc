#include "InterfaceClock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cmath>

namespace kelvarin {

namespace {

class QtClockTimer final : public ClockTimer {
public:
    QtClockTimer(double seconds, std::function<void()> callback) : timer_(new QTimer) {
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_, &QTimer::timeout, [callback = std::move(callback)] { callback(); });
        timer_->start(std::max(0, int(seconds * 1000)));
    }
    // Callbacks replace their own handle; the timer may be the one emitting, so it goes later.
    ~QtClockTimer() override {
        timer_->stop();
        timer_->disconnect();
        timer_->deleteLater();
    }

private:
    QTimer* timer_;
};

class SystemClock final : public InterfaceClock {
public:
    SystemClock() { elapsed_.start(); }
    double monotonic() const override { return double(elapsed_.nsecsElapsed()) / 1e9; }
    QDateTime wall() const override { return QDateTime::currentDateTime(); }
    std::unique_ptr<ClockTimer> after(double seconds, std::function<void()> callback) override {
        return std::make_unique<QtClockTimer>(seconds, std::move(callback));
    }

private:
    QElapsedTimer elapsed_;
};

InterfaceClock* injected = nullptr;

} // namespace

double InterfaceClock::untilAmbientStep(double now) {
    constexpr double early = 0.002;
    const double next = (std::floor((now + early) / ambientStep) + 1) * ambientStep;
    return next - now;
}

std::unique_ptr<ClockTimer> InterfaceClock::atNextAmbientStep(std::function<void()> callback) {
    return after(untilAmbientStep(monotonic()), std::move(callback));
}

InterfaceClock& InterfaceClock::current() {
    static SystemClock system;
    return injected ? *injected : system;
}

void InterfaceClock::setCurrent(InterfaceClock* clock) {
    injected = clock;
}

} // namespace kelvarin
