#pragma once

#include "StorageEngine/MonotonicClock.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <stop_token>

namespace kelvarin::test {

// A clock that moves only when the test moves it.
class ManualClock final : public MonotonicClock {
public:
    time_point now() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    bool sleepUntil(time_point deadline, std::stop_token stop) override {
        std::unique_lock lock(mutex_);
        ++sleepers_;
        const auto waiting = deadlines_.insert(deadline);
        changed_.notify_all();
        const bool reached = changed_.wait(lock, stop, [&] { return now_ >= deadline; });
        deadlines_.erase(waiting);
        --sleepers_;
        return reached;
    }
    void advance(duration by) {
        std::lock_guard lock(mutex_);
        now_ += by;
        changed_.notify_all();
    }
    // Returns once some thread waits on this clock.
    void waitForSleeper() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return sleepers_ > 0; });
    }
    // Whether a thread sleeps until a time still to come: it waits for the clock to move.
    bool holdsSleeper() const {
        std::lock_guard lock(mutex_);
        return !deadlines_.empty() && *deadlines_.rbegin() > now_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    time_point now_{std::chrono::hours(1)};
    int sleepers_ = 0;
    std::multiset<time_point> deadlines_; // of the sleeping threads
};

} // namespace kelvarin::test
