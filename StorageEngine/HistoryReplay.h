#pragma once

#include "StorageEngine/CatchUp.h"
#include "StorageEngine/CatchUpPolicy.h"
#include "StorageEngine/EventSource.h"
#include "StorageEngine/MonotonicClock.h"
#include "StorageEngine/WatchPlan.h"

#include <chrono>
#include <cstdint>
#include <stop_token>

namespace kelvarin {

// Finds what changed since a saved event id from the event history instead of scanning again: one
// replaying stream per plan stream, translated as the live watcher does, bounded by the policy's
// deadline and folder limit.
struct HistoryReplay {
    struct Result {
        CatchUp outcome;
        // From the start of this replay (before its streams were made) to its end; zero when a
        // stream could not be made.
        std::chrono::nanoseconds elapsed{0};
        // Events received, less one for every batch that reported the end of a stream's history.
        std::int64_t events = 0;
        // Streams stopped because their history ended or their events were lost.
        std::int64_t finished = 0;
        // The caller cancelled the replay. The outcome has no case for that and reads as a time-out;
        // this says it was not one.
        bool cancelled = false;

        bool lostRoot() const;
        friend bool operator==(const Result&, const Result&) = default;
    };

    // `spent`: time already used by an earlier replay of the same catch-up.
    static Result replay(const WatchPlan& plan, const CatchUpPolicy& policy, std::uint64_t since,
                         std::chrono::nanoseconds spent, EventSource& source,
                         MonotonicClock& clock = MonotonicClock::system(), std::stop_token stop = {});

    static constexpr std::size_t channelCapacity = 65536;
    static constexpr double latency = 0.1;
};

} // namespace kelvarin
