#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace kelvarin::test {

// Ends the test program when a test that could hang has not finished within `limit`: a hang
// then fails the run with a message instead of stalling CI until its own time-out. The limit is
// a guard only; nothing is measured against it. A long test that goes step by step says so after
// each step (moved), and the limit then counts from the last step: only a step that never ends
// ends the program, however slowly a loaded machine takes them.
class Watchdog final {
public:
    Watchdog(std::string what, std::chrono::seconds limit)
        : thread_([this, what = std::move(what), limit] {
              std::unique_lock guard(lock_);
              for (;;) {
                  const std::uint64_t seen = moves_;
                  if (!finished_.wait_for(guard, limit, [&] { return done_ || moves_ != seen; })) {
                      std::fprintf(stderr, "watchdog: %s did not finish or move on within %lld s\n",
                                   what.c_str(), static_cast<long long>(limit.count()));
                      std::fflush(stderr);
                      std::abort();
                  }
                  if (done_)
                      return;
              }
          }) {}
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    // A step of the test has ended.
    void moved() {
        {
            std::lock_guard guard(lock_);
            ++moves_;
        }
        finished_.notify_all();
    }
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
    std::uint64_t moves_ = 0;
    // Last, so the members above exist while it runs; joined by its destructor.
    std::jthread thread_;
};

} // namespace kelvarin::test
