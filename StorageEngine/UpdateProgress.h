#pragma once

#include <chrono>
#include <cstdint>

namespace kelvarin {

// A running update's counters, reported every 0.1 s.
struct UpdateProgress {
    std::int64_t foldersListed = 0;
    std::int64_t nodesAdded = 0;
    std::chrono::nanoseconds elapsed{0};

    friend bool operator==(const UpdateProgress&, const UpdateProgress&) = default;
};

} // namespace kelvarin
