/*
 * Checks the pure functions that turn scan totals, elapsed seconds and disk capacity into the
 * values a readout shows. Each test runs a table of cases through one function and compares the
 * whole result, with a trace naming the case that failed. Amounts are passed on as they are, even
 * when negative, while the shares drawn from them stay at 0 or above.
 */
#include "Features/HUD/HUDReadout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelvarin {
namespace {

using HUDReadout::Sector;

TEST(HUDReadout, SectorsAreTheSixCategoriesSharedAgainstTheLargest) {
    struct Case {
        const char* name;
        CategoryTotals totals;
        // A fixed array, so all six sectors must be present and in this order, including those
        // with no bytes.
        std::array<Sector, 6> sectors;
    };
    const auto totalsOf = [](std::map<DataCategory, std::int64_t> bytes, std::int64_t other = 0) {
        return CategoryTotals{.bytes = std::move(bytes), .other = other};
    };
    using enum DataCategory;
    // Each share is the sector's bytes over the largest sector's, not over the sum: 5 against 10
    // gives 0.5. If other's 1000 counted as the largest, media would fall to 0.01 instead of 1.
    const Case cases[] = {
        {.name = "nothing classified: six empty sectors",
         .totals = {},
         .sectors = {{{applications, 0, 0},
                      {documents, 0, 0},
                      {developer, 0, 0},
                      {media, 0, 0},
                      {appData, 0, 0},
                      {system, 0, 0}}}},
        {.name = "10, 5 and 0 bytes share 1, 0.5 and 0; other is not shown",
         .totals = totalsOf({{media, 10}, {system, 5}}, 1000),
         .sectors = {{{applications, 0, 0},
                      {documents, 0, 0},
                      {developer, 0, 0},
                      {media, 10, 1},
                      {appData, 0, 0},
                      {system, 5, 0.5}}}},
        {.name = "the palette's order, not the classifier's",
         .totals = totalsOf({{appData, 4}, {applications, 8}, {developer, 2}}),
         .sectors = {{{applications, 8, 1},
                      {documents, 0, 0},
                      {developer, 2, 0.25},
                      {media, 0, 0},
                      {appData, 4, 0.5},
                      {system, 0, 0}}}},
        {.name = "negative totals give no shares",
         .totals = totalsOf({{documents, -3}}),
         .sectors = {{{applications, 0, 0},
                      {documents, -3, 0},
                      {developer, 0, 0},
                      {media, 0, 0},
                      {appData, 0, 0},
                      {system, 0, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HUDReadout::sectors(c.totals), c.sectors);
    }
}

TEST(HUDReadout, ElapsedIsMinutesThenHours) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Seconds are cut, not rounded, so 3599.9 stays at 59:59. From 3600 on, an hours field without
    // padding appears: 3907 is 3600 + 5*60 + 7. Negative and NaN input read as zero. Infinity
    // stops at 876000 hours, or 3,153,600,000 seconds, which is more than a signed 32-bit integer
    // holds.
    const Case cases[] = {
        {0, "00:00"},      {-5, "00:00"},       {std::nan(""), "00:00"},
        {59.9, "00:59"},   {125, "02:05"},      {307, "05:07"},
        {3599, "59:59"},   {3599.9, "59:59"},   {3600, "1:00:00"},
        {3907, "1:05:07"}, {36000, "10:00:00"}, {std::numeric_limits<double>::infinity(), "876000:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(HUDReadout::elapsed(c.seconds), c.text);
    }
}

TEST(HUDReadout, ResourcesOfACapacity) {
    struct Case {
        const char* name;
        std::optional<VolumeCapacity> capacity;
        HUDReadout::Resources resources;
    };
    // Reserved defaults to 0, so only the case about root's blocks has to give it.
    const auto capacity = [](std::int64_t total, std::int64_t free, std::int64_t purgeable,
                             std::int64_t reserved = 0) {
        VolumeCapacity c;
        c.name = "Disk";
        c.total = total;
        c.free = free;
        c.purgeable = purgeable;
        c.reserved = reserved;
        return std::optional(c);
    };
    // Used is what remains of the total after free, purgeable and reserved: 1000 - 400 - 100 =
    // 500, and with 50 reserved 1000 - 400 - 50 = 550. Each bar is its amount over the total. An
    // overcommitted disk keeps its used amount of 100 - 80 - 40 = -20, but the bar stops at 0. A
    // zero total must not be divided by, so its bars are 0 as well.
    const Case cases[] = {
        {.name = "no capacity: no values, empty bars", .capacity = std::nullopt, .resources = {}},
        {.name = "used, free and purgeable of the total",
         .capacity = capacity(1000, 400, 100),
         .resources = {.used = {500, 0.5}, .free = {400, 0.4}, .purgeable = {100, 0.1}}},
        {.name = "blocks kept for root are neither used nor free",
         .capacity = capacity(1000, 400, 0, 50),
         .resources = {.used = {550, 0.55}, .free = {400, 0.4}, .purgeable = {0, 0}}},
        {.name = "free and purgeable beyond the total: negative used, empty used bar",
         .capacity = capacity(100, 80, 40),
         .resources = {.used = {-20, 0}, .free = {80, 0.8}, .purgeable = {40, 0.4}}},
        {.name = "a zero total keeps every bar empty",
         .capacity = capacity(0, 0, 0),
         .resources = {.used = {0, 0}, .free = {0, 0}, .purgeable = {0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HUDReadout::resources(c.capacity), c.resources);
    }
}

} // namespace
} // namespace kelvarin
