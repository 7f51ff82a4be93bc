#pragma once

#include "FileSystemPrimitives/ThreadStart.h"

#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace kelvarin {

// Work on threads of its own whose results are applied on the owner's thread: what every model
// that builds in the background uses. Going away stops every thread and waits a moment for it
// (LeavableThread::leaveGrace): work that may sit in a file-system call that never returns (a
// network or FUSE mount whose server went away) is left behind then, and its result is never
// posted. A result posted but not yet applied goes with the owner's other queued calls, so none
// is applied later. The work must hold only its own values, never the owner's. Main thread only,
// apart from the work itself.
class MainThreadTasks {
public:
    using Task = std::uint64_t;

    explicit MainThreadTasks(QObject& owner) : object_(owner), owner_(std::make_shared<Owner>(&owner)) {}
    ~MainThreadTasks() { stopAll(); }
    MainThreadTasks(const MainThreadTasks&) = delete;
    MainThreadTasks& operator=(const MainThreadTasks&) = delete;

    // Runs `work(stop)` on a thread named `threadName`; then, on the owner's thread, joins it and
    // calls `apply(task, result)`. A stopped task is applied all the same, with what its work
    // returned.
    template <class Work, class Apply> Task launch(const char* threadName, Work work, Apply apply) {
        const Task task = ++nextTask_;
        threads_.emplace(task,
                         LeavableThread(threadName, [this, task, owner = owner_,
                                                     work = std::optional<Work>(std::move(work)),
                                                     apply = std::move(apply)](std::stop_token stop) mutable {
                             auto value = (*work)(stop);
                             // What the work holds is freed here, before the result is posted: the owner's
                             // thread joins this thread when it applies the result, and must not wait for
                             // that.
                             work.reset();
                             const std::lock_guard hold(owner->lock);
                             // Gone when these tasks went: this object and its owner may be gone as well.
                             if (owner->object == nullptr)
                                 return;
                             // Runs only while the owner lives, and this object lives as long as the owner.
                             QMetaObject::invokeMethod(
                                 owner->object,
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
    // Stops every thread, waits a moment for them together and leaves behind the ones still at
    // work; nothing of them is applied.
    void stopAll() {
        {
            const std::lock_guard hold(owner_->lock);
            owner_->object = nullptr;
        }
        owner_ = std::make_shared<Owner>(&object_);
        for (auto& [task, thread] : threads_)
            thread.request_stop();
        const auto deadline = std::chrono::steady_clock::now() + LeavableThread::leaveGrace;
        for (auto& [task, thread] : threads_)
            thread.leave(deadline);
        threads_.clear();
    }
    bool empty() const { return threads_.empty(); }

private:
    // Where the threads post their results, for as long as there is one.
    struct Owner {
        explicit Owner(QObject* object) : object(object) {}
        std::mutex lock;
        QObject* object;
    };

    QObject& object_;
    std::shared_ptr<Owner> owner_;
    Task nextTask_ = 0;
    std::map<Task, LeavableThread> threads_;
};

} // namespace kelvarin
