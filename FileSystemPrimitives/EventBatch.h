#pragma once

#include "FileSystemPrimitives/RawEvent.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kelvarin {

// What travels through an event channel: an event batch (tag, events), an overflow marker (a tag,
// no events, overflowed) or a mark batch (-1, no events, an id up to which everything was delivered).
struct EventBatch {
    std::int64_t stream = 0;
    std::vector<RawEvent> events;
    bool overflowed = false;
    std::optional<std::uint64_t> mark;

    static EventBatch make(std::int64_t tag, std::vector<RawEvent> events) {
        return EventBatch{tag, std::move(events), false, std::nullopt};
    }
    static EventBatch overflowMarker(std::int64_t tag) { return EventBatch{tag, {}, true, std::nullopt}; }
    static EventBatch markBatch(std::uint64_t id) { return EventBatch{-1, {}, false, id}; }

    friend bool operator==(const EventBatch&, const EventBatch&) = default;
};

} // namespace kelvarin
