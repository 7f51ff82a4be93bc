#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace kelvarin::test {

// Work that background threads post for the main thread, collected here and run by the caller,
// which plays the main thread: for Qt-free code that reports back through a post function.
class PostedWork final {
public:
    std::function<void(std::function<void()>)> post() {
        return [this](std::function<void()> work) {
            std::lock_guard guard(lock_);
            work_.push_back(std::move(work));
            ready_.notify_all();
        };
    }

    // Waits for the next posted work and runs it on the calling thread.
    void runOne() {
        std::unique_lock guard(lock_);
        ready_.wait(guard, [this] { return !work_.empty(); });
        auto work = std::move(work_.front());
        work_.pop_front();
        guard.unlock();
        work();
    }

private:
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> work_;
};

} // namespace kelvarin::test
