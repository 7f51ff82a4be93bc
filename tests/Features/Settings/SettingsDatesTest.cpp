/*
 * Checks the date texts and the day count of SettingsDates against fixed instants, so no result
 * depends on the day the tests run. Instants are Unix seconds, and the locale and time zone are
 * passed in with each call instead of being taken from the machine. The texts are compared whole,
 * spaces included, while the day count is checked on pairs of instants close to midnight or to a
 * change of clocks.
 */
#include "Features/Settings/SettingsDates.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

TEST(SettingsDates, AbbreviatedDateFollowsTheLocalesOrder) {
    // New York is five hours behind UTC in early March, so this instant is 19:00 on the 3rd there.
    const double date = 1'772'582'400.0; // 2026-03-04 00:00 UTC
    EXPECT_EQ(SettingsDates::abbreviatedDate(date, "en_US", "UTC"), "Mar 4, 2026");
    EXPECT_EQ(SettingsDates::abbreviatedDate(date, "en_GB", "UTC"), "4 Mar 2026");
    // The time zone decides the day.
    EXPECT_EQ(SettingsDates::abbreviatedDate(date, "en_US", "America/New_York"), "Mar 3, 2026");
}

TEST(SettingsDates, DayAndMonthAndTimeFollowTheLocale) {
    const double date = 1'772'658'300.0; // 2026-03-04 21:05 UTC
    EXPECT_EQ(SettingsDates::dayAndMonth(date, "en_US", "UTC"), "Mar 4");
    EXPECT_EQ(SettingsDates::dayAndMonth(date, "en_GB", "UTC"), "4 Mar");
    // Tokyo is nine hours ahead of UTC: 21:05 on the 4th is already 06:05 on the 5th.
    EXPECT_EQ(SettingsDates::dayAndMonth(date, "en_US", "Asia/Tokyo"), "Mar 5");
    // ICU separates the AM/PM marker with a narrow no-break space.
    EXPECT_EQ(SettingsDates::timeOfDay(date, "en_US", "UTC"), "9:05\u202fPM");
    EXPECT_EQ(SettingsDates::timeOfDay(date, "en_GB", "UTC"), "21:05");
}

// Month names are English, as every other word; the region keeps its order and its clock, as far
// as English in that region is known.
TEST(SettingsDates, MonthNamesAreEnglishInTheUsersRegion) {
    const double date = 1'772'658'300.0; // 2026-03-04 21:05 UTC
    struct Case {
        const char* locale;
        const char* abbreviated;
        const char* dayAndMonth;
        const char* time;
    };
    // French shows that order and clock are settled apart: fr_FR gets the month first, as en_US
    // does, yet keeps the 24-hour clock. The "C" locale names no region and reads like en_US.
    const Case cases[] = {
        {.locale = "de_DE", .abbreviated = "4 Mar 2026", .dayAndMonth = "4 Mar", .time = "21:05"},
        {.locale = "fr_FR", .abbreviated = "Mar 4, 2026", .dayAndMonth = "Mar 4", .time = "21:05"},
        {.locale = "en_US", .abbreviated = "Mar 4, 2026", .dayAndMonth = "Mar 4", .time = "9:05\u202fPM"},
        {.locale = "C", .abbreviated = "Mar 4, 2026", .dayAndMonth = "Mar 4", .time = "9:05\u202fPM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(SettingsDates::abbreviatedDate(date, c.locale, "UTC"), c.abbreviated);
        EXPECT_EQ(SettingsDates::dayAndMonth(date, c.locale, "UTC"), c.dayAndMonth);
        EXPECT_EQ(SettingsDates::timeOfDay(date, c.locale, "UTC"), c.time);
    }
}

TEST(SettingsDates, CalendarDaysCountMidnightsNotHours) {
    const double midnight = 1'772'582'400.0; // 2026-03-04 00:00 UTC
    struct Case {
        const char* name;
        double then;
        double now;
        const char* zone;
        int days;
    };
    // Dividing the elapsed seconds by 86,400 would fail here. The first pair is two minutes apart
    // but spans a midnight, so it counts 1; in Tokyo the same pair is 08:59 and 09:01 of one day,
    // so 0. The New York pair runs from noon on March 7 to noon on March 8, only 23 hours because
    // the clocks go forward, and still counts 1. A date after now counts below zero.
    const Case cases[] = {
        {.name = "a minute after 23:59 the day before",
         .then = midnight - 60,
         .now = midnight + 60,
         .zone = "UTC",
         .days = 1},
        {.name = "the same day", .then = midnight + 60, .now = midnight + 86'000, .zone = "UTC", .days = 0},
        {.name = "two calendar days back, 25 hours",
         .then = midnight - 3'600,
         .now = midnight + 86'400,
         .zone = "UTC",
         .days = 2},
        {.name = "the zone moves the day",
         .then = midnight - 60,
         .now = midnight + 60,
         .zone = "Asia/Tokyo",
         .days = 0},
        {.name = "across the spring change of clocks",
         .then = 1'772'902'800.0,
         .now = 1'772'985'600.0,
         .zone = "America/New_York",
         .days = 1},
        {.name = "a later date", .then = midnight + 86'400, .now = midnight, .zone = "UTC", .days = -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SettingsDates::calendarDaysBefore(c.then, c.now, "en_US", c.zone), c.days);
    }
}

} // namespace
} // namespace kelvarin
