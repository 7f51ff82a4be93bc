#include "Features/Settings/SettingsDates.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

TEST(SettingsDates, AbbreviatedDateFollowsTheLocalesOrder) {
    const double date = 1'772'582'400.0; // 2026-03-04 00:00 UTC
    EXPECT_EQ(SettingsDates::abbreviatedDate(date, "en_US", "UTC"), "Mar 4, 2026");
    EXPECT_EQ(SettingsDates::abbreviatedDate(date, "en_GB", "UTC"), "4 Mar 2026");
    // The time zone decides the day.
    EXPECT_EQ(SettingsDates::abbreviatedDate(date, "en_US", "America/New_York"), "Mar 3, 2026");
}

TEST(SettingsDates, RelativeDateUsesNamedDays) {
    const double now = 1'772'582'400.0;
    EXPECT_EQ(SettingsDates::relativeDate(now - 86'400, now, "en_US"), "yesterday");
    EXPECT_EQ(SettingsDates::relativeDate(now - 3 * 3'600, now, "en_US"), "3 hours ago");
    EXPECT_EQ(SettingsDates::relativeDate(now - 3 * 86'400, now, "en_US"), "3 days ago");
}

} // namespace
} // namespace kelvarin
