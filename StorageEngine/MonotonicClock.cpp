/*
 * Provides the system clock, read from CLOCK_BOOTTIME, and a sleep on it that a stop request can
 * cut short.
 */
#include "StorageEngine/MonotonicClock.h"

#include <time.h>

#include <condition_variable>
#include <mutex>

namespace kelvarin {

namespace {

class BootClock final : public MonotonicClock {
public:
    time_point now() const override {
        timespec boot{};
        ::clock_gettime(CLOCK_BOOTTIME, &boot);
        return time_point(std::chrono::seconds(boot.tv_sec) + std::chrono::nanoseconds(boot.tv_nsec));
    }

    bool sleepUntil(time_point deadline, std::stop_token stop) override {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // The wait runs on the steady clock; re-read the boot clock so suspended time counts too.
        for (;;) {
            const auto left = deadline - now();
            // Checked before the stop token, so a deadline already passed gives true even when a
            // stop is requested too.
            if (left <= duration::zero())
                return true;
            // Short steps limit how late a deadline that passed during suspend is noticed. With
            // 2.5 s left the waits are about 1 s, 1 s and 0.5 s.
            const auto step = std::min<duration>(left, std::chrono::seconds(1));
            if (wake.wait_for(lock, stop, step, [] { return false; }); stop.stop_requested())
                return false;
        }
    }
};

} // namespace

MonotonicClock& MonotonicClock::system() {
    static BootClock clock;
    return clock;
}

} // namespace kelvarin
