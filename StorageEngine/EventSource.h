#pragma once

#include "FileSystemPrimitives/EventChannel.h"
#include "FileSystemPrimitives/EventDatabaseUUID.h"
#include "FileSystemPrimitives/EventStream.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace kelvarin {

// Where the change watcher and history replay get their event streams and history positions. The
// system one runs real event streams; tests script batches, drops, gaps and deadlines.
class EventSource {
public:
    class Stream {
    public:
        virtual ~Stream() = default;
        virtual void stop() = 0;
        virtual void flush() = 0;
    };

    virtual ~EventSource() = default;
    // A running stream feeding `channel`, or null when it could not be made.
    virtual std::unique_ptr<Stream> startStream(const EventStream::Configuration& configuration,
                                                std::shared_ptr<EventChannel> channel) = 0;
    virtual std::uint64_t currentEventID() = 0;
    virtual std::optional<EventDatabaseUUID> volumeUUID(dev_t device) = 0;

    static std::shared_ptr<EventSource> system();
};

} // namespace kelvarin
