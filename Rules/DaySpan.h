#pragma once

#include <chrono>
#include <cstdint>
#include <limits>

namespace kelvarin::DaySpan {

using Date = std::chrono::system_clock::time_point;

// The earliest date the rules use ("no scan yet"); limits computed from it saturate instead of overflowing.
inline constexpr Date distantPast = Date::min();

// `date` minus `days` spans of 86,400 seconds, saturating at the ends of the clock's range.
inline Date minusDays(Date date, std::int64_t days) {
    using Duration = Date::duration;
    constexpr auto perDay = std::chrono::duration_cast<Duration>(std::chrono::seconds(86'400)).count();
    const auto ticks = date.time_since_epoch().count();
    Duration::rep span = 0;
    if (__builtin_mul_overflow(static_cast<Duration::rep>(days), perDay, &span)) {
        return days > 0 ? Date::min() : Date::max();
    }
    Duration::rep result = 0;
    if (__builtin_sub_overflow(ticks, span, &result)) {
        return span > 0 ? Date::min() : Date::max();
    }
    return Date(Duration(result));
}

} // namespace kelvarin::DaySpan
