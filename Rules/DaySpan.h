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

// Unix seconds as a date, saturating at the ends of the clock's range: its nanosecond ticks end
// in 1677 and 2262, well short of dates people store ("for ever" is 4001-01-01).
inline Date fromUnixSeconds(std::int64_t seconds) {
    using Duration = Date::duration;
    constexpr auto perSecond = std::chrono::duration_cast<Duration>(std::chrono::seconds(1)).count();
    Duration::rep ticks = 0;
    if (__builtin_mul_overflow(static_cast<Duration::rep>(seconds), perSecond, &ticks))
        return seconds > 0 ? Date::max() : Date::min();
    return Date(Duration(ticks));
}

// The same for fractional seconds; a NaN is no date and reads as the earliest one.
inline Date fromUnixSeconds(double seconds) {
    using Duration = Date::duration;
    constexpr double perSecond =
        static_cast<double>(std::chrono::duration_cast<Duration>(std::chrono::seconds(1)).count());
    // 2^63 as a double: the first tick count past the range (the largest one rounds up to it).
    constexpr double limit = 9'223'372'036'854'775'808.0;
    const double ticks = seconds * perSecond;
    if (!(ticks > -limit))
        return Date::min();
    if (ticks >= limit)
        return Date::max();
    return Date(Duration(static_cast<Duration::rep>(ticks)));
}

} // namespace kelvarin::DaySpan
