/*
 * Moves batches from sending threads to the consumer through a deque guarded by one mutex. Senders
 * pass through enqueueLocked, which refuses a batch when the channel is finished or full and tells
 * the two apart. A refusal for lack of room raises a flag that a later send turns into the marker.
 * The consumer calls take from the front, so batches buffered before finish still come out.
 */
#include "FileSystemPrimitives/EventChannel.h"

#include <algorithm>
#include <utility>

namespace kelvarin {

// The marker and the batch behind it each need a slot: with a single one the marker would fill the
// buffer and that batch would be refused again.
EventChannel::EventChannel(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 2)) {}

bool EventChannel::enqueueLocked(EventBatch&& batch, bool& refusedAsFull) {
    refusedAsFull = false;
    if (finished_)
        return false;
    if (buffer_.size() >= capacity_) {
        refusedAsFull = true;
        return false;
    }
    buffer_.push_back(std::move(batch));
    ready_.notify_one();
    return true;
}

void EventChannel::send(EventBatch batch) {
    std::lock_guard lock(mutex_);
    bool full = false;
    if (overflowed_) {
        // The marker must precede the next batch that is accepted after a loss.
        if (!enqueueLocked(EventBatch::overflowMarker(batch.stream), full))
            return;
        overflowed_ = false;
    }
    // If the marker took the last free slot, this batch is dropped and the flag goes up again. On
    // a finished channel full stays false, so no loss is flagged.
    if (!enqueueLocked(std::move(batch), full) && full)
        overflowed_ = true;
}

void EventChannel::sendMark(std::uint64_t id) {
    send(EventBatch::markBatch(id));
}

void EventChannel::finish() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    ready_.notify_all();
}

std::optional<EventBatch> EventChannel::next(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, stop, [&] { return !buffer_.empty() || finished_; });
    // The buffer decides, not the reason for waking: a buffered batch is handed out even when stop
    // was requested.
    if (buffer_.empty())
        return std::nullopt;
    EventBatch batch = std::move(buffer_.front());
    buffer_.pop_front();
    return batch;
}

std::optional<EventBatch> EventChannel::next(std::stop_token stop,
                                             std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    ready_.wait_until(lock, stop, deadline, [&] { return !buffer_.empty() || finished_; });
    if (buffer_.empty())
        return std::nullopt;
    EventBatch batch = std::move(buffer_.front());
    buffer_.pop_front();
    return batch;
}

std::optional<EventBatch> EventChannel::tryNext() {
    std::lock_guard lock(mutex_);
    if (buffer_.empty())
        return std::nullopt;
    EventBatch batch = std::move(buffer_.front());
    buffer_.pop_front();
    return batch;
}

bool EventChannel::isFinished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

bool EventChannel::overflowed() const {
    std::lock_guard lock(mutex_);
    return overflowed_;
}

std::size_t EventChannel::bufferedCount() const {
    std::lock_guard lock(mutex_);
    return buffer_.size();
}

} // namespace kelvarin
