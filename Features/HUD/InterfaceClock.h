#pragma once

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace kelvarin {

// A pending call of an InterfaceClock; destroying it cancels the call.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
};

// The time the HUD's short timers use (the 1.5 s finishing flag, the 1 s elapsed tick, the
// 30 s sway): the monotonic clock for delays, the wall clock for elapsed texts. Injected so
// tests and the screenshot harness drive it by hand.
class InterfaceClock {
public:
    virtual ~InterfaceClock() = default;
    virtual double monotonic() const = 0; // seconds
    virtual QDateTime wall() const = 0;
    // Calls back once, on the main thread, after the delay, unless the handle is gone by then.
    virtual std::unique_ptr<ClockTimer> after(double seconds, std::function<void()> callback) = 0;
    // Seconds of processor time the whole process has used; ambient motion paces itself by it.
    virtual double processorTime() const { return 0; }

    // Ambient motion (the idle art's sway, pulses, breathing) samples on one shared grid of steps
    // 1/12 s apart, so drawings that move at once cost one frame per step rather than one each.
    static constexpr double ambientStep = 1.0 / 12.0;
    // Seconds from `now` to the next step of that grid, or of the coarser grid of every `stride`th
    // step; a step less than 2 ms ahead counts as reached, so a timer that fires a little early
    // does not sample the same step twice.
    static double untilAmbientStep(double now, long long stride = 1);
    // Calls back once at the next ambient step, of a coarser grid while drawing is dear (below).
    // Every call due at one step runs from one timer, in one go, so their changes make one frame.
    std::unique_ptr<ClockTimer> atNextAmbientStep(std::function<void()> callback);

    // Where a frame of ambient motion is dear (software rendering draws the whole window for each),
    // the motion keeps to every few steps so that it costs at most `ambientShare` of one core,
    // and at most `longestAmbientWait` seconds apart. Where frames are cheap it takes every step.
    static constexpr double ambientShare = 0.04;
    static constexpr double longestAmbientWait = 2.0;
    // The stride of the grid: worked out once per step from the processor time the process used
    // since the step before (one frame), so the drivers that sample at a step agree on the next.
    long long ambientStride(double now);

    // The clock every HUD timer reads; the system's unless one was set.
    static InterfaceClock& current();
    // Test entry point: null goes back to the system's clock.
    static void setCurrent(InterfaceClock* clock);

private:
    class AmbientCall;
    struct AmbientBatch {
        std::unique_ptr<ClockTimer> timer;
        std::map<std::uint64_t, std::function<void()>> calls; // in the order they were asked
    };
    void runAmbientBatch(long long step);
    void cancelAmbientCall(long long step, std::uint64_t call);

    std::map<long long, AmbientBatch> ambientBatches_; // by step of the grid
    std::uint64_t nextAmbientCall_ = 0;
    long long pacedStep_ = -1;
    double pacedAt_ = -1;
    double pacedProcessor_ = 0;
    long long stride_ = 1;
};

} // namespace kelvarin
