#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace kelvarin::test {

// Ends the test program when a test that could hang has not finished within `limit`: a hang
// then fails the run with a message instead of stalling CI until its own time-out. The limit is
// a guard only; nothing is measured against it.
class Watchdog final {
public:
    Watchdog(std::string what, std::chrono::seconds limit)
        : thread_([this, what = std::move(what), limit] {
              std::unique_lock guard(lock_);
              if (!finished_.wait_for(guard, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "watchdog: %s did not finish within %lld s\n", what.c_str(),
                               static_cast<long long>(limit.count()));
                  std::fflush(stderr);
                  std::abort();
              }
          }) {}
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    ~Watchdog() {
        {
            std::lock_guard guard(lock_);
            done_ = true;
        }
        finished_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable finished_;
    bool done_ = false;
    // Last, so the members above exist while it runs; joined by its destructor.
    std::jthread thread_;
};

} // namespace kelvarin::test
