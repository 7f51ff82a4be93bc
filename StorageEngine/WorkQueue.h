#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <semaphore>
#include <vector>

namespace kelvarin {

// A stack of jobs shared by a fixed set of threads that knows when all work is done: a job
// pushes its follow-up jobs before it is finished, so `outstanding` reaches 0 exactly when no
// job is waiting or running, and then every thread is woken to find the stack empty and stop.
template <typename Job> class WorkQueue final {
public:
    explicit WorkQueue(std::int64_t workers) : workers_(workers < 1 ? 1 : workers) {}
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    std::int64_t workers() const { return workers_; }

    void push(std::vector<Job>&& jobs) {
        if (jobs.empty())
            return;
        const auto count = static_cast<std::ptrdiff_t>(jobs.size());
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
        available_.release(count);
    }

    void push(Job job) {
        std::vector<Job> one;
        one.push_back(std::move(job));
        push(std::move(one));
    }

    // Blocks until a job is there or all work is over (none).
    std::optional<Job> pop() {
        available_.acquire();
        std::lock_guard guard(lock_);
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
            available_.release(static_cast<std::ptrdiff_t>(workers_));
    }

private:
    std::mutex lock_;
    std::vector<Job> jobs_;
    std::int64_t outstanding_ = 0;
    std::counting_semaphore<> available_{0};
    std::int64_t workers_;
};

} // namespace kelvarin
