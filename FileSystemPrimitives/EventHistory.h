#pragma once

#include "FileSystemPrimitives/EventDatabaseUUID.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace kelvarin {

// Where the event history stands. On Linux the history is this process's own journal: event ids
// come from one process-wide counter and a device's history identity lasts as long as the process.
class EventHistory final {
public:
    EventHistory() = delete;

    static std::uint64_t currentEventID();
    static std::uint64_t lastEventID(dev_t device, std::chrono::system_clock::time_point date);
    // st_dev of the path (not following a final symbolic link), or none when it cannot be examined.
    static std::optional<dev_t> device(const std::string& path);
    // The root file system stands for the data volume on Linux.
    static std::optional<dev_t> dataVolumeDevice();
    static std::string dataVolumePath();
    // The identity of the device's history; none for a device that is not mounted.
    static std::optional<EventDatabaseUUID> volumeUUID(dev_t device);
    // Where the root of the device's file system is mounted; none when it is not mounted whole.
    static std::optional<std::string> mountPoint(dev_t device);
};

} // namespace kelvarin
