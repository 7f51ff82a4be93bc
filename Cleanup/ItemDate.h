#pragma once

#include <chrono>

namespace kelvarin {

// Dates of Review items and their checks are seconds since 2001-01-01 00:00:00 UTC, as the history
// stores them: a double keeps the fraction and survives a JSON round trip unchanged.
namespace ItemDate {

inline constexpr double referenceOffset = 978'307'200.0;  // 2001-01-01 in Unix seconds
inline constexpr double distantPast = -63'114'076'800.0;  // 0001-01-01
inline constexpr double distantFuture = 63'113'904'000.0; // 4001-01-01

inline double fromTimePoint(std::chrono::system_clock::time_point date) {
    return std::chrono::duration<double>(date.time_since_epoch()).count() - referenceOffset;
}

inline std::chrono::system_clock::time_point toTimePoint(double seconds) {
    using Clock = std::chrono::system_clock;
    if (seconds <= distantPast)
        return Clock::time_point::min();
    if (seconds >= distantFuture)
        return Clock::time_point::max();
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(seconds + referenceOffset)));
}

inline double fromTimespec(long long seconds, long long nanoseconds) {
    return static_cast<double>(seconds) - referenceOffset + static_cast<double>(nanoseconds) / 1e9;
}

inline double minusDays(double date, long long days) {
    return date - static_cast<double>(days) * 86'400.0;
}

} // namespace ItemDate

} // namespace kelvarin
