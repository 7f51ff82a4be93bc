#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <stop_token>

namespace kelvarin {

// The handle of one queued operation; cancelling marks only that operation, which still runs in
// its turn and decides itself what to do.
class QueuedTask final {
public:
    void cancel() { stop_.request_stop(); }
    bool isCancelled() const { return stop_.stop_requested(); }
    std::stop_token token() const { return stop_.get_token(); }

private:
    std::stop_source stop_;
};

// Runs history work one operation after another on the main thread: a clean run, a put-back, a
// permanent deletion. An operation gets its task and a `finished` function it calls (on the main
// thread) when everything it started is done; only then does the next one start.
class HistoryQueue final {
public:
    using Finished = std::function<void()>;
    using Operation = std::function<void(const std::shared_ptr<QueuedTask>&, Finished)>;

    HistoryQueue() = default;
    HistoryQueue(const HistoryQueue&) = delete;
    HistoryQueue& operator=(const HistoryQueue&) = delete;

    // The one queue of the process.
    static HistoryQueue& shared();

    // Call on the main thread. The first operation on an idle queue starts at once.
    std::shared_ptr<QueuedTask> enqueue(Operation operation);

    bool isIdle() const { return !running_ && waiting_.empty(); }

private:
    void startNext();

    struct Entry {
        std::shared_ptr<QueuedTask> task;
        Operation operation;
    };
    std::deque<Entry> waiting_;
    bool running_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace kelvarin
