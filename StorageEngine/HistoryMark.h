#pragma once

#include "FileSystemPrimitives/EventDatabaseUUID.h"

#include <cstdint>
#include <optional>

namespace kelvarin {

// Where a device's event history stood when a scan was taken. Kept in memory only.
struct HistoryMark {
    std::optional<EventDatabaseUUID> uuid;
    // 0: no position is known.
    std::uint64_t eventID = 0;

    friend bool operator==(const HistoryMark&, const HistoryMark&) = default;
};

} // namespace kelvarin
