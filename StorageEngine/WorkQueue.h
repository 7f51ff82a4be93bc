#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace kelvarin {

// A stack of jobs shared by a fixed set of threads that knows when all work is done: a job
// pushes its follow-up jobs before it is finished, so `outstanding` reaches 0 exactly when no
// job is waiting or running, and then every thread is woken to find the stack empty and stop.
// Waiting is a condition variable under the one lock (GCC 12's counting_semaphore can lose a
// wake-up and leave a worker asleep beside a queued job).
template <typename Job> class WorkQueue final {
public:
    explicit WorkQueue(std::int64_t workers) : workers_(workers < 1 ? 1 : workers) {}
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    std::int64_t workers() const { return workers_; }

    void push(std::vector<Job>&& jobs) {
        if (jobs.empty())
            return;
        const auto count = static_cast<std::int64_t>(jobs.size());
        {
            std::lock_guard guard(lock_);
            if (jobs_.empty()) {
                jobs_ = std::move(jobs);
            } else {
                for (Job& job : jobs)
                    jobs_.push_back(std::move(job));
            }
            outstanding_ += count;
        }
        if (count == 1)
            changed_.notify_one();
        else
            changed_.notify_all();
    }

    void push(Job job) {
        std::vector<Job> one;
        one.push_back(std::move(job));
        push(std::move(one));
    }

    // Blocks until a job is there or all work is over (none). After a stop request a thread
    // that finds the stack empty leaves at once: whoever is running a job still pops what that
    // job pushes, so nothing queued is left behind.
    std::optional<Job> pop() {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return !jobs_.empty() || outstanding_ == 0 || stopped_; });
        if (jobs_.empty())
            return std::nullopt;
        std::optional<Job> job(std::move(jobs_.back()));
        jobs_.pop_back();
        return job;
    }

    // Marks one popped job done.
    void finish() {
        bool drained = false;
        {
            std::lock_guard guard(lock_);
            drained = --outstanding_ == 0;
        }
        if (drained)
            changed_.notify_all();
    }

    // Wakes every waiting thread; from now on an empty stack ends a thread's work.
    void requestStop() {
        {
            std::lock_guard guard(lock_);
            stopped_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Job> jobs_;
    std::int64_t outstanding_ = 0;
    bool stopped_ = false;
    std::int64_t workers_;
};

} // namespace kelvarin
