#pragma once

#include "Rules/RetentionClass.h"
#include "Rules/RetentionPolicy.h"
#include "Rules/RetentionState.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace kelvarin {

// The newest change inside a matched log, temporary or installer folder, judged against the days
// its class is kept.
struct RetentionMatch {
    RetentionClass retention = RetentionClass::logs;
    std::optional<std::chrono::system_clock::time_point> lastChange;
    std::int64_t keptForDays = 0;
    RetentionState state = RetentionState::unknown;

    // Unknown without a date; old only when strictly before the cutoff.
    static RetentionMatch judge(RetentionClass retention,
                                std::optional<std::chrono::system_clock::time_point> lastChange,
                                const RetentionPolicy& policy, std::chrono::system_clock::time_point asOf);

    friend bool operator==(const RetentionMatch&, const RetentionMatch&) = default;
};

} // namespace kelvarin
