/*
 * Stands in for a live event source in tests by replaying batches that a caller-supplied function
 * picks from the stream configuration. Starting a stream records the request, runs the script and
 * pushes its batches into the channel before the stream is returned. The streams handed out only
 * report stops and flushes back to counters on the source, so a test can check both requests and
 * shutdown.
 */
#pragma once

#include "StorageEngine/EventSource.h"
#include "StorageEngine/MonotonicClock.h"
#include "tests/Support/ManualClock.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace kelvarin::test {

// An event source whose streams send scripted batches as soon as they start. The script answers
// none for a stream that cannot be made.
class ScriptedEventSource final : public EventSource {
public:
    using Script = std::function<std::optional<std::vector<EventBatch>>(const EventStream::Configuration&)>;

    explicit ScriptedEventSource(Script script) : script_(std::move(script)) {}

    std::unique_ptr<Stream> startStream(const EventStream::Configuration& configuration,
                                        std::shared_ptr<EventChannel> channel) override {
        // Recorded before the script runs, so a start that ends in a null stream is listed too.
        started.push_back(configuration);
        auto batches = script_(configuration);
        if (!batches)
            return nullptr;
        for (auto& batch : *batches)
            channel->send(std::move(batch));
        return std::make_unique<CountingStream>(*this);
    }
    std::uint64_t currentEventID() override { return current; }
    std::optional<EventDatabaseUUID> volumeUUID(dev_t) override { return uuid; }

    std::vector<EventStream::Configuration> started;
    std::atomic<int> stops{0};
    std::atomic<int> flushes{0};
    std::uint64_t current = 1000;
    std::optional<EventDatabaseUUID> uuid = EventDatabaseUUID{{1, 2, 3}};

private:
    class CountingStream final : public Stream {
    public:
        explicit CountingStream(ScriptedEventSource& source) : source_(source) {}
        void stop() override {
            // Repeated stops of one stream count once, while each flush counts.
            if (!stopped_)
                ++source_.stops;
            stopped_ = true;
        }
        void flush() override { ++source_.flushes; }

    private:
        // A plain reference: the source must outlive the streams it hands out.
        ScriptedEventSource& source_;
        bool stopped_ = false;
    };

    Script script_;
};

inline EventBatch historyDone(std::int64_t tag, std::uint64_t id = 1) {
    return EventBatch::make(tag, {RawEvent{"", EventFlags::historyDone, id}});
}

} // namespace kelvarin::test
