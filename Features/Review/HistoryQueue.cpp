/*
 * Runs queued operations in order of arrival: enqueue starts one when the queue is idle, and each
 * operation's `finished` call starts the next.
 */
#include "Features/Review/HistoryQueue.h"

namespace kelvarin {

HistoryQueue& HistoryQueue::shared() {
    static HistoryQueue* const queue = new HistoryQueue;
    return *queue;
}

std::shared_ptr<QueuedTask> HistoryQueue::enqueue(Operation operation) {
    auto task = std::make_shared<QueuedTask>();
    waiting_.push_back({task, std::move(operation)});
    if (!running_)
        startNext();
    return task;
}

void HistoryQueue::startNext() {
    while (!running_ && !waiting_.empty()) {
        Entry entry = std::move(waiting_.front());
        waiting_.pop_front();
        // Set before the operation runs, since it may call `finished` before returning; that
        // nested startNext then takes the next entry, and this loop checks both conditions again.
        running_ = true;
        auto done = std::make_shared<bool>(false);
        std::weak_ptr<bool> alive = alive_;
        // Calling `finished` twice, or after the queue is gone, does nothing.
        entry.operation(entry.task, [this, done, alive] {
            if (*done || alive.expired())
                return;
            *done = true;
            running_ = false;
            startNext();
        });
    }
}

} // namespace kelvarin
