#pragma once

#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/Review/PutBacks.h"
#include "Features/Trash/TrashModel.h"
#include "tests/QtSupport/ReviewCollaborators.h"
#include "tests/Support/TempTree.h"

#include <memory>
#include <string>
#include <vector>

namespace kelvarin::test {

// As Recovery puts an item back: the put back, then its own read, on the shared queue.
class FakePutBacks final : public PutBacks {
public:
    FakePutBacks(HistoryQueue& queue, std::vector<std::string>& events) : queue_(queue), events_(events) {}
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
    QString noticeText() const override { return {}; }
    void clearNotice() override {}
    bool isWorking() const override { return working_; }
    // As while another put back runs: the page dims its put back buttons.
    void setWorking(bool working) {
        working_ = working;
        emit isWorkingChanged();
    }
    void putBackConflictInto(const QString&, const QUrl&) override {}
    void dismissConflict(const QString&) override {}

    std::vector<Uuid> ids;

private:
    HistoryQueue& queue_;
    std::vector<std::string>& events_;
    bool working_ = false;
};

// A Trash model over a private history and the fake put backs; each test gives its reader and
// deletion. `events` records the queue's operations in the order they ran.
struct TrashModelHarness {
    TempTree tree;
    std::shared_ptr<HistoryProvider> provider = test::historyAt(tree.path("history/history.sqlite"));
    HistoryQueue queue;
    std::vector<std::string> events;
    FakePutBacks recovery{queue, events};
    TrashModel model{provider, queue, recovery};
};

} // namespace kelvarin::test
