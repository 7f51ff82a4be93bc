#pragma once

#include "FileSystemPrimitives/ThreadStart.h"

#include <QMetaObject>
#include <QObject>

#include <cstdint>
#include <map>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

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

    // Runs `work(stop)` on a thread named `threadName`; then, on the owner's thread, joins it and
    // calls `apply(task, result)`. A stopped task is applied all the same, with what its work
    // returned.
    template <class Work, class Apply> Task launch(const char* threadName, Work work, Apply apply) {
        const Task task = ++nextTask_;
        threads_.emplace(task,
                         startThread(threadName, [this, task, work = std::optional<Work>(std::move(work)),
                                                  apply = std::move(apply)](std::stop_token stop) mutable {
                             auto value = (*work)(stop);
                             // What the work holds is freed here, before the result is posted: the
                             // owner's thread joins this thread when it applies the result, and
                             // must not wait for that.
                             work.reset();
                             // This object joins the thread before it goes, so it is alive here.
                             QMetaObject::invokeMethod(
                                 &owner_,
                                 [this, task, apply = std::move(apply), value = std::move(value)]() mutable {
                                     if (auto done = threads_.find(task); done != threads_.end()) {
                                         done->second.join();
                                         threads_.erase(done);
                                     }
                                     apply(task, std::move(value));
                                 },
                                 Qt::QueuedConnection);
                         }));
        return task;
    }

    // Asks one task's work to stop; it is still applied.
    void stop(Task task) {
        if (const auto found = threads_.find(task); found != threads_.end())
            found->second.request_stop();
    }
    // Stops and joins every thread; nothing of them is applied.
    void stopAll() {
        for (auto& [task, thread] : threads_)
            thread.request_stop();
        threads_.clear();
    }
    bool empty() const { return threads_.empty(); }

private:
    QObject& owner_;
    Task nextTask_ = 0;
    std::map<Task, std::jthread> threads_;
};

} // namespace kelvarin
