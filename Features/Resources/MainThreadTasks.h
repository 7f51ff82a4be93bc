#pragma once

#include "FileSystemPrimitives/ThreadStart.h"

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace kelvarin {

// Work on threads of its own whose results are applied on the owner's thread: what every model
// that builds in the background uses. Going away stops and joins every thread first; a result
// posted but not yet applied goes with the owner's other queued calls, so none is applied later.
// Main thread only, apart from the work itself.
class MainThreadTasks {
public:
    using Task = std::uint64_t;

    explicit MainThreadTasks(QObject& owner) : owner_(owner) {}
    ~MainThreadTasks() { stopAll(); }
    MainThreadTasks(const MainThreadTasks&) = delete;
    MainThreadTasks& operator=(const MainThreadTasks&) = delete;

    // Runs `work(stop)` on a thread named `threadName`; then, on the owner's thread, calls
    // `apply(task, result)`. A stopped task is applied all the same, with what its work returned.
    template <class Work, class Apply> Task launch(const char* threadName, Work work, Apply apply) {
        reapFinished();
        const Task task = ++nextTask_;
        auto ended = std::make_shared<std::atomic<bool>>(false);
        Running running{{}, ended};
        running.thread =
            startThread(threadName, [this, task, ended, work = std::optional<Work>(std::move(work)),
                                     apply = std::move(apply)](std::stop_token stop) mutable {
                auto value = (*work)(stop);
                // What the work holds is freed here, on its own thread, not while the owner waits.
                work.reset();
                // This object joins the thread before it goes, so it is alive here.
                QMetaObject::invokeMethod(
                    &owner_,
                    [this, task, apply = std::move(apply), value = std::move(value)]() mutable {
                        // The thread may not have ended yet: it is joined later, so a loaded
                        // machine's late scheduling never holds the owner's thread here.
                        if (auto done = threads_.find(task); done != threads_.end()) {
                            finished_.push_back(std::move(done->second));
                            threads_.erase(done);
                        }
                        apply(task, std::move(value));
                    },
                    Qt::QueuedConnection);
                ended->store(true, std::memory_order_release);
            });
        threads_.emplace(task, std::move(running));
        return task;
    }

    // Asks one task's work to stop; it is still applied.
    void stop(Task task) {
        if (const auto found = threads_.find(task); found != threads_.end())
            found->second.thread.request_stop();
    }
    // Stops and joins every thread; nothing of them is applied.
    void stopAll() {
        for (auto& [task, running] : threads_)
            running.thread.request_stop();
        threads_.clear();
        finished_.clear();
    }
    bool empty() const { return threads_.empty(); }

private:
    struct Running {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> ended; // set as the thread's last step
    };
    // Joins the applied tasks' threads that have ended; the others wait for a later launch.
    void reapFinished() {
        std::erase_if(finished_, [](const Running& r) { return r.ended->load(std::memory_order_acquire); });
    }

    QObject& owner_;
    Task nextTask_ = 0;
    std::map<Task, Running> threads_;
    std::vector<Running> finished_;
};

} // namespace kelvarin
