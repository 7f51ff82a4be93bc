/*
 * Checks that rule types survive a trip through JSON and that dates and day counts beyond the
 * clock's range stop at its ends instead of wrapping. Enumerations, policies, ignored folders and
 * project requirements are written, compared with their expected keys or text, and read back. The
 * date cases then feed numbers the clock cannot hold through the policy decoder, and the last case
 * puts the same demand on DaySpan directly.
 */
#include "Rules/RuleJson.h"

#include "Rules/CleanupRule.h"

#include <gtest/gtest.h>

#include <limits>

namespace kelvarin {
namespace {

// The underscore in protected_ is there because the bare word is a C++ keyword; the JSON carries
// the bare word. Reading is case-sensitive and refuses numbers, so an enumerator's index is not
// accepted.
TEST(RuleJson, EnumerationsAreTheirCaseNames) {
    EXPECT_EQ(nlohmann::json(Risk::protected_).dump(), "\"protected\"");
    EXPECT_EQ(nlohmann::json("appData").get<DataCategory>(), DataCategory::appData);
    EXPECT_THROW((void)nlohmann::json("AppData").get<DataCategory>(), nlohmann::json::exception);
    EXPECT_THROW((void)nlohmann::json(2).get<ToolObjectKind>(), nlohmann::json::exception);
}

TEST(RuleJson, PoliciesAndFoldersRoundTripWithTheirKeys) {
    InactivityPolicy policy;
    policy.days = 45;
    policy.keepActive = {
        {"/p/app", std::chrono::system_clock::time_point(std::chrono::seconds(978'307'200 + 60))}};
    policy.ignored = {"/p/old"};
    const nlohmann::json json = policy;
    // The stored number counts from 2001, so the 978'307'200 s between 1970 and 2001 drop out and
    // 60 remains.
    EXPECT_EQ(json.at("keepActive").at("/p/app").get<double>(), 60.0);
    EXPECT_EQ(json.get<InactivityPolicy>(), policy);

    // The trailing slash is removed on construction, so the stored text already has the tidy form
    // and the round trip compares equal.
    const IgnoredFolders folders({"/a/", "/b"});
    EXPECT_EQ(nlohmann::json(folders).dump(), R"({"paths":["/a","/b"]})");
    EXPECT_EQ(nlohmann::json(folders).get<IgnoredFolders>(), folders);

    const ProjectRequirement requirement{{"Cargo.toml"}, ProjectRequirement::State::inactive};
    EXPECT_EQ(nlohmann::json(requirement).dump(), R"({"markers":["Cargo.toml"],"state":"inactive"})");
    EXPECT_EQ(nlohmann::json(requirement).get<ProjectRequirement>(), requirement);
}

TEST(RuleJson, FarDatesSaturateAndKeepForEverForEver) {
    // Seconds since 2001-01-01; the clock's nanosecond ticks end in 1677 and 2262.
    using Date = std::chrono::system_clock::time_point;
    struct Case {
        const char* name;
        double stored;
        Date decoded;
    };
    // Decoding adds 978'307'200 to reach Unix time, and the clock ends near 9'223'372'036 s. So
    // 8'300'000'000 becomes 9'278'307'200 and saturates, while 2100 becomes 4'102'444'800 and
    // fits.
    const Case cases[] = {
        {.name = "for ever (4001-01-01)", .stored = 63'113'904'000.0, .decoded = Date::max()},
        {.name = "just past the clock's end", .stored = 8'300'000'000.0, .decoded = Date::max()},
        {.name = "year 10000", .stored = 252'423'993'600.0, .decoded = Date::max()},
        {.name = "0001-01-01", .stored = -63'114'076'800.0, .decoded = Date::min()},
        {.name = "1600", .stored = -12'622'780'800.0, .decoded = Date::min()},
        {.name = "2100 fits",
         .stored = 3'124'137'600.0,
         .decoded = Date(std::chrono::seconds(978'307'200LL + 3'124'137'600LL))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InactivityPolicy policy;
        // The entry is written with any date first and its number replaced in the JSON afterwards,
        // because a Date could not hold most of these values.
        policy.keepActive = {{"/p/app", Date()}};
        nlohmann::json json = policy;
        json["keepActive"]["/p/app"] = c.stored;
        const auto decoded = json.get<InactivityPolicy>();
        EXPECT_EQ(decoded.keepActive.at("/p/app"), c.decoded);
    }

    // A project kept active for ever stays active at any date, and is stored as it came.
    nlohmann::json json = InactivityPolicy{};
    json["keepActive"]["/p/app"] = 63'113'904'000.0;
    const auto policy = json.get<InactivityPolicy>();
    EXPECT_TRUE(policy.isKeptActive("/p/app", std::chrono::system_clock::now()));
    EXPECT_TRUE(policy.isKeptActive("/p/app", Date(std::chrono::seconds(8'000'000'000LL))));
    // Date::max() has to be written back as the for-ever number. Plain conversion would give about
    // 8'245'064'836, a date in 2262.
    EXPECT_EQ(nlohmann::json(policy).at("keepActive").at("/p/app").get<double>(), 63'113'904'000.0);
    EXPECT_EQ(nlohmann::json(policy).get<InactivityPolicy>(), policy);
}

// 106'751 days are 9'223'286'400 s and fit in nanoseconds; one day more gives 9'223'372'800 s and
// does not. That case saturates although the difference from now would itself fit. Negative counts
// move forward, so they end at the maximum.
TEST(DaySpan, DayArithmeticSaturatesAtTheClocksEnds) {
    using Date = std::chrono::system_clock::time_point;
    const Date now(std::chrono::seconds(1'700'000'000));
    struct Case {
        std::int64_t days;
        Date expected;
    };
    const Case cases[] = {
        {106'751, now - std::chrono::days(106'751)},
        {106'752, Date::min()}, // days x 86,400 s in nanoseconds no longer fits
        {std::numeric_limits<std::int64_t>::max(), Date::min()},
        {-1'000'000, Date::max()},
        {std::numeric_limits<std::int64_t>::min(), Date::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(DaySpan::minusDays(now, c.days), c.expected);
    }
    EXPECT_EQ(DaySpan::fromUnixSeconds(std::numeric_limits<std::int64_t>::max()), Date::max());
    EXPECT_EQ(DaySpan::fromUnixSeconds(std::int64_t{-10'000'000'000}), Date::min());
    EXPECT_EQ(DaySpan::fromUnixSeconds(std::int64_t{4'000'000'000}),
              Date(std::chrono::seconds(4'000'000'000)));
    // Far outside the 64-bit integer range, so the limits must be checked before converting: such
    // a cast is undefined in C++.
    EXPECT_EQ(DaySpan::fromUnixSeconds(1e300), Date::max());
    EXPECT_EQ(DaySpan::fromUnixSeconds(-1e300), Date::min());
}

} // namespace
} // namespace kelvarin
