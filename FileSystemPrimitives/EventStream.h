#pragma once

#include "FileSystemPrimitives/EventChannel.h"

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace kelvarin {

// Watches one folder of one device (and everything below it on that device) and delivers its
// folder-level events, coalesced over the latency, as one batch per callback into a channel. A
// stream made with `since` first replays the history recorded since that id, then reports the end
// of the history with a history-done event, then goes on live. Callbacks run on the stream's own
// serial thread.
class EventStream final {
public:
    struct Configuration {
        dev_t device = 0;
        std::string path; // relative to the root of the device; empty for the root itself
        std::optional<std::uint64_t> since;
        double latency = 1.0; // seconds
        std::int64_t tag = 0;

        friend bool operator==(const Configuration&, const Configuration&) = default;
    };

    // Why a stream could not be made.
    enum class StartError { noChannel, noInotify, deviceNotMounted, rootUnavailable };

    // A running stream, never null.
    static std::expected<std::shared_ptr<EventStream>, StartError>
    make(Configuration configuration, std::shared_ptr<EventChannel> channel);

    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;
    ~EventStream();

    // Stops the stream and waits for a callback in progress; idempotent. Must not be called from
    // the stream's own thread.
    void stop();
    // Delivers every pending event now and returns after the callback ran; nothing when stopped.
    void flush();
    // The highest event id this stream has seen; 0 once stopped.
    std::uint64_t latestEventID() const;
    const Configuration& configuration() const { return configuration_; }

    struct Core;

private:
    EventStream(Configuration configuration, std::shared_ptr<Core> core);

    const Configuration configuration_;
    std::shared_ptr<Core> core_;
    mutable std::mutex lock_; // guards the running state and the subscription
    bool running_ = false;
    std::optional<std::uint64_t> subscription_;
    std::mutex joinLock_; // two stops at once must not both join the thread
    std::jthread queue_;
};

} // namespace kelvarin
