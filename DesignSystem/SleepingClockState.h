#pragma once

#include <optional>

namespace kelvarin {

struct SleepingTick {
    double time = 0; // sway seconds, the phase of the drawings' periodic motion
    bool moves = false;
    bool sways = false;
    friend bool operator==(const SleepingTick&, const SleepingTick&) = default;
};

// The idle art's sway: 30 s after it is shown or woken, then it rests in the pose it reached.
// Times are seconds of a monotonic clock.
class SleepingClockState final {
public:
    static constexpr double swayPeriod = 30.0;

    explicit SleepingClockState(double now) : swayStart_(now) {}

    struct Environment {
        bool isLive = true;
        bool reduceMotion = false;
        bool windowInactive = false;
    };
    bool isSwaying(const Environment& env) const;
    SleepingTick tick(double now, const Environment& env) const;

    // Starts a period unless one is running (a running period is never extended); true when
    // it started one, so the caller restarts its 30 s timer.
    bool startSway(double now);
    // The period's timer ran out uncancelled: keep the time swayed and rest.
    void settle(double now);

    int wake() const { return wake_; }
    double swayed() const { return swayed_; }
    bool isResting() const { return !swayStart_; }

private:
    double swayed_ = 0;
    std::optional<double> swayStart_;
    int wake_ = 0;
};

} // namespace kelvarin
