#include "StorageEngine/EventSource.h"

#include "FileSystemPrimitives/EventHistory.h"
#include "FileSystemPrimitives/InotifyHub.h"

namespace kelvarin {

namespace {

class SystemStream final : public EventSource::Stream {
public:
    explicit SystemStream(std::shared_ptr<EventStream> stream) : stream_(std::move(stream)) {}
    void stop() override { stream_->stop(); }
    void flush() override { stream_->flush(); }

private:
    std::shared_ptr<EventStream> stream_;
};

class SystemEventSource final : public EventSource {
public:
    std::unique_ptr<Stream> startStream(const EventStream::Configuration& configuration,
                                        std::shared_ptr<EventChannel> channel) override {
        auto stream = EventStream::make(configuration, std::move(channel));
        if (!stream)
            return nullptr;
        return std::make_unique<SystemStream>(std::move(*stream));
    }
    // The watcher's flush mark promises that every change made before it was delivered: number
    // what the kernel still queues first. Marks of a scan need no such promise and do not wait.
    std::uint64_t currentEventID() override {
        InotifyHub::shared().drain();
        return EventHistory::currentEventID();
    }
    std::optional<EventDatabaseUUID> volumeUUID(dev_t device) override {
        return EventHistory::volumeUUID(device);
    }
};

} // namespace

std::shared_ptr<EventSource> EventSource::system() {
    static const auto source = std::make_shared<SystemEventSource>();
    return source;
}

} // namespace kelvarin
