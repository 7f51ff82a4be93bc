#pragma once

#include "StorageEngine/ChangeSet.h"
#include "StorageEngine/ScanTree.h"
#include "StorageEngine/ScanUpdate.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// A place whose size changed much in one applied update, for the map to flash.
struct MapPing {
    std::string path;       // exact bytes, as the tree holds them
    std::int64_t delta = 0; // bytes in the new tree minus the old; negative when space was freed
    std::chrono::system_clock::time_point at;

    // The path, "@" and the time in seconds since 2001-01-01, so a later ping of one place is new.
    std::string identity() const;

    friend bool operator==(const MapPing&, const MapPing&) = default;

    static constexpr std::int64_t threshold = 100'000'000;
    static constexpr std::size_t limit = 3;

    // At most three innermost re-listed folders whose size moved by at least the threshold,
    // largest change first.
    static std::vector<MapPing> make(const ScanTree& oldTree, const ScanUpdate& update,
                                     std::chrono::system_clock::time_point at);
};

} // namespace kelvarin
