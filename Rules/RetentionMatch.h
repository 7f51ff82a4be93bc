#pragma once

#include "FileSystemPrimitives/EnumText.h"
#include "Rules/RetentionPolicy.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace kelvarin {

// Whether an item is older than its retention period.
enum class RetentionState { old, recent, unknown };
template <>
inline constexpr auto enumNames<RetentionState> = nameTable<RetentionState>(
    {{RetentionState::old, "old"}, {RetentionState::recent, "recent"}, {RetentionState::unknown, "unknown"}});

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
