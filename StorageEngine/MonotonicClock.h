#pragma once

#include <chrono>
#include <stop_token>

namespace kelvarin {

// The clock replay deadlines run on. The system one keeps counting while the computer sleeps
// (CLOCK_BOOTTIME); tests pass a clock they move by hand.
class MonotonicClock {
public:
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<MonotonicClock, duration>;

    virtual ~MonotonicClock() = default;
    virtual time_point now() const = 0;
    // Waits until `deadline`; true when it passed, false when `stop` was requested first.
    virtual bool sleepUntil(time_point deadline, std::stop_token stop) = 0;

    static MonotonicClock& system();
};

} // namespace kelvarin
