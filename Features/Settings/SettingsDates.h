#pragma once

#include <optional>
#include <string>

namespace kelvarin::SettingsDates {

// Seconds since 2001-01-01 00:00:00 UTC, the history's dates, to seconds since 1970.
inline constexpr double referenceOffset = 978'307'200.0;

// The day, abbreviated month and year in the locale's own order ("Mar 4, 2026" in en_US), in the
// given time zone (the system's when absent). Empty when ICU cannot format.
std::string abbreviatedDate(double secondsSince1970, const char* locale,
                            const std::optional<std::string>& timeZone = std::nullopt);

// The day and abbreviated month without the year ("Mar 4" in en_US, "4 Mar" in en_GB).
std::string dayAndMonth(double secondsSince1970, const char* locale,
                        const std::optional<std::string>& timeZone = std::nullopt);

// The hour with the locale's AM/PM marker where it uses one, and the minutes ("9:05 PM", "21:05").
std::string timeOfDay(double secondsSince1970, const char* locale,
                      const std::optional<std::string>& timeZone = std::nullopt);

// How many calendar days `then` lies before `now` in the zone (0 the same day, 1 the day before,
// negative after); calendar days, not 24-hour windows. None when ICU cannot tell.
std::optional<int> calendarDaysBefore(double then, double now, const char* locale,
                                      const std::optional<std::string>& timeZone = std::nullopt);

} // namespace kelvarin::SettingsDates
