/*
 * Lets events key unordered containers: equality and the hash cover the same three fields, so
 * equal events hash alike.
 */
#pragma once

#include "FileSystemPrimitives/EventFlags.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace kelvarin {

// One folder-level event. `path` is relative to the root of the stream's device.
struct RawEvent {
    std::string path;
    EventFlags flags;
    std::uint64_t id = 0;

    // A new field joins this comparison by itself; left out of the hash, events differing only
    // there collide.
    friend bool operator==(const RawEvent&, const RawEvent&) = default;
};

} // namespace kelvarin

template <> struct std::hash<kelvarin::RawEvent> {
    std::size_t operator()(const kelvarin::RawEvent& event) const noexcept {
        std::size_t seed = std::hash<std::string>{}(event.path);
        // Mixing in the shifted seed keeps equal field hashes from cancelling out as under a plain
        // xor.
        seed ^= std::hash<kelvarin::EventFlags>{}(event.flags) + 0x9e3779b97f4a7c15ULL + (seed << 6) +
                (seed >> 2);
        seed ^= std::hash<std::uint64_t>{}(event.id) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        return seed;
    }
};
