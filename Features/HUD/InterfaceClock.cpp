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

// A step less than this ahead counts as reached.
constexpr double early = 0.002;

} // namespace

double InterfaceClock::untilAmbientStep(double now, long long stride) {
    const double unit = ambientStep * double(std::max(stride, 1LL));
    const double next = (std::floor((now + early) / unit) + 1) * unit;
    return next - now;
}

long long InterfaceClock::ambientStride(double now) {
    // Drivers due at one step may fire some milliseconds apart: the first sets the stride for all.
    const auto step = static_cast<long long>(std::floor((now + early) / ambientStep));
    if (step == pacedStep_)
        return stride_;
    pacedStep_ = step;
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

class InterfaceClock::AmbientCall final : public ClockTimer {
public:
    AmbientCall(InterfaceClock* clock, long long step, std::uint64_t call)
        : clock_(clock), step_(step), call_(call) {}
    ~AmbientCall() override { clock_->cancelAmbientCall(step_, call_); }

private:
    InterfaceClock* clock_;
    long long step_;
    std::uint64_t call_;
};

std::unique_ptr<ClockTimer> InterfaceClock::atNextAmbientStep(std::function<void()> callback) {
    const double now = monotonic();
    const double wait = untilAmbientStep(now, ambientStride(now));
    const long long step = std::llround((now + wait) / ambientStep);
    AmbientBatch& batch = ambientBatches_[step];
    if (!batch.timer)
        batch.timer = after(wait, [this, step] { runAmbientBatch(step); });
    const std::uint64_t call = ++nextAmbientCall_;
    batch.calls.emplace(call, std::move(callback));
    return std::make_unique<AmbientCall>(this, step, call);
}

void InterfaceClock::runAmbientBatch(long long step) {
    auto found = ambientBatches_.find(step);
    if (found == ambientBatches_.end() || found->second.calls.empty())
        return;
    // The timer stays until the batch is done; a call dropped by an earlier one (its owner went
    // away) no longer runs, and one asked for this step meanwhile runs next time round.
    const auto timer = std::move(found->second.timer);
    const std::uint64_t last = found->second.calls.rbegin()->first;
    for (;;) {
        found = ambientBatches_.find(step);
        if (found == ambientBatches_.end() || found->second.calls.empty() ||
            found->second.calls.begin()->first > last)
            break;
        auto callback = std::move(found->second.calls.begin()->second);
        found->second.calls.erase(found->second.calls.begin());
        callback();
    }
    found = ambientBatches_.find(step);
    if (found == ambientBatches_.end())
        return;
    if (found->second.calls.empty())
        ambientBatches_.erase(found);
    else
        found->second.timer = after(0, [this, step] { runAmbientBatch(step); });
}

void InterfaceClock::cancelAmbientCall(long long step, std::uint64_t call) {
    auto found = ambientBatches_.find(step);
    if (found == ambientBatches_.end())
        return;
    found->second.calls.erase(call);
    if (found->second.calls.empty())
        ambientBatches_.erase(found);
}

InterfaceClock& InterfaceClock::current() {
    // Never destroyed: at exit its pending timers would outlive the event loop they run in.
    static auto* system = new SystemClock;
    return injected ? *injected : *system;
}

void InterfaceClock::setCurrent(InterfaceClock* clock) {
    injected = clock;
}

} // namespace kelvarin
