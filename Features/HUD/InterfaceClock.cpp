#include "InterfaceClock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <ctime>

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
    double processorTime() const override {
        timespec used{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
        return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
    }

private:
    QElapsedTimer elapsed_;
};

InterfaceClock* injected = nullptr;

} // namespace

double InterfaceClock::untilAmbientStep(double now, long long stride) {
    constexpr double early = 0.002;
    const double unit = ambientStep * double(std::max(stride, 1LL));
    const double next = (std::floor((now + early) / unit) + 1) * unit;
    return next - now;
}

long long InterfaceClock::ambientStride(double now) {
    if (pacedAt_ >= 0 && now - pacedAt_ < ambientStep / 2)
        return stride_; // this step's stride is set
    const double processor = processorTime();
    // After a rest the processor time since the last step says nothing about drawing the motion.
    const bool stepping = pacedAt_ >= 0 && now - pacedAt_ <= double(stride_) * ambientStep + 1.0;
    const double frame = processor - pacedProcessor_;
    constexpr auto longest = static_cast<long long>(longestAmbientWait / ambientStep + 0.5);
    stride_ = stepping
                  ? std::clamp(static_cast<long long>(std::ceil(frame / ambientShare / ambientStep - 1e-6)),
                               1LL, longest)
                  : 1;
    pacedAt_ = now;
    pacedProcessor_ = processor;
    return stride_;
}

std::unique_ptr<ClockTimer> InterfaceClock::atNextAmbientStep(std::function<void()> callback) {
    const double now = monotonic();
    return after(untilAmbientStep(now, ambientStride(now)), std::move(callback));
}

InterfaceClock& InterfaceClock::current() {
    static SystemClock system;
    return injected ? *injected : system;
}

void InterfaceClock::setCurrent(InterfaceClock* clock) {
    injected = clock;
}

} // namespace kelvarin
