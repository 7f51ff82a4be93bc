#pragma once

#include "FileSystemPrimitives/EventBatch.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>

namespace kelvarin {

// A bounded first-in-first-out channel of event batches with one consumer. Senders never block: a
// batch that finds the buffer full is dropped, and the loss is reported in-band by an overflow
// marker ahead of the next batch that fits. Shared by the streams that feed it (hold it in a
// shared_ptr) so it lives as long as any of them.
class EventChannel final {
public:
    static constexpr std::size_t defaultCapacity = 8192;

    explicit EventChannel(std::size_t capacity = defaultCapacity);
    EventChannel(const EventChannel&) = delete;
    EventChannel& operator=(const EventChannel&) = delete;

    // The most batches buffered at once: the capacity asked for, at least 2.
    std::size_t capacity() const { return capacity_; }

    void send(EventBatch batch);
    void sendMark(std::uint64_t id);
    // No further batches are accepted; the consumer sees the end after the buffered ones.
    void finish();

    // The consumer's side: the next batch, or none once the channel is finished and drained, or
    // when `stop` is requested while waiting.
    std::optional<EventBatch> next(std::stop_token stop = {});
    // As `next`, but also gives up at `deadline` (a steady-clock instant).
    std::optional<EventBatch> next(std::stop_token stop, std::chrono::steady_clock::time_point deadline);
    // The next buffered batch without waiting.
    std::optional<EventBatch> tryNext();

    bool isFinished() const;
    bool overflowed() const;
    std::size_t bufferedCount() const;

private:
    // Caller holds mutex_. False when the buffer is full or the channel is finished.
    bool enqueueLocked(EventBatch&& batch, bool& refusedAsFull);

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable_any ready_;
    std::deque<EventBatch> buffer_;
    bool finished_ = false;
    bool overflowed_ = false;
};

} // namespace kelvarin
