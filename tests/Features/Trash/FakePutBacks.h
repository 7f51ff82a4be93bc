#pragma once

#include "Features/Review/HistoryQueue.h"
#include "Features/Review/PutBacks.h"

#include <string>
#include <vector>

namespace kelvarin::test {

// As Recovery puts an item back: the put back, then its own read, on the shared queue.
class FakePutBacks final : public PutBacks {
public:
    FakePutBacks(HistoryQueue& queue, std::vector<std::string>& events) : queue_(queue), events_(events) {}
    // The ID is recorded at the call, but the events only when the queue runs the tasks. In the
    // first task done runs before finished, so a caller's callback completes while the put back
    // still holds its turn. The returned task is the put back, not the read queued after it.
    std::shared_ptr<QueuedTask> putBackItem(const Uuid& itemID, Done done) override {
        ids.push_back(itemID);
        auto task = queue_.enqueue([this, done = std::move(done)](const std::shared_ptr<QueuedTask>&,
                                                                  HistoryQueue::Finished finished) {
            events_.push_back("put back");
            if (done)
                done();
            finished();
        });
        queue_.enqueue([this](const std::shared_ptr<QueuedTask>&, HistoryQueue::Finished finished) {
            events_.push_back("recovery");
            finished();
        });
        return task;
    }
    int conflictCount() const override { return 0; }
    QVariantMap firstConflict() const override { return {}; }
    QString failureText() const override { return {}; }
    void setFailureText(const QString&) override {}
    bool isWorking() const override { return false; }
    void putBackConflictInto(const QString&, const QUrl&) override {}
    void dismissConflict(const QString&) override {}

    std::vector<Uuid> ids;

private:
    // Both references, and this object itself, must outlive the queued tasks, which capture this.
    HistoryQueue& queue_;
    std::vector<std::string>& events_;
};

} // namespace kelvarin::test
