/*
 * Checks how local snapshots are counted and dated from a `tmutil` listing, with a fake runner
 * supplying the output. A snapshot line whose date cannot be read still counts as a snapshot.
 * Dates come back in ascending order with the undated ones last, and a run that gives no usable
 * answer yields nullopt rather than zero or an empty list.
 */
#include "Integrations/LocalSnapshots.h"
#include "Integrations/ProcessCommandRunner.h"

#include "tests/Integrations/FakeRunner.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using namespace std::chrono_literals;

TEST(LocalSnapshots, CountsAndDatesSnapshotLines) {
    // The output mixes CRLF and LF endings, leading blanks and a name without `.local`. Three
    // lines count; the heading does not.
    test::FakeRunner runner([](auto&, auto&) {
        return test::finished(0, "Snapshots for disk /:\r\n"
                                 "com.apple.TimeMachine.2024-03-02-101500.local\r\n"
                                 " \tcom.apple.TimeMachine.not-a-date.local\n"
                                 "com.apple.TimeMachine.2024-01-31-235959\n");
    });
    EXPECT_EQ(LocalSnapshots::count("/", runner, 3s), 3u);
    const auto dates = LocalSnapshots::dates("/", runner, 3s);
    ASSERT_TRUE(dates);
    ASSERT_EQ(dates->size(), 3u);
    ASSERT_TRUE((*dates)[0] && (*dates)[1]);
    // Listed as 2 March and then 31 January, the dates come back sorted, so January is first.
    EXPECT_LT(*(*dates)[0], *(*dates)[1]);
    EXPECT_EQ((*dates)[2], std::nullopt);
    EXPECT_EQ(runner.calls().at(0).executable, "/usr/bin/tmutil");
    EXPECT_EQ(runner.calls().at(0).arguments, (std::vector<std::string>{"listlocalsnapshots", "/"}));
}

TEST(LocalSnapshots, ADateTheClockCannotHoldIsNoDate) {
    // A clock counting nanoseconds in 64 bits spans roughly 1677 to 2262, so the years 9999 and
    // 1012 fall outside it and must become nullopt instead of a wrapped date.
    test::FakeRunner runner([](auto&, auto&) {
        return test::finished(0, "com.apple.TimeMachine.9999-12-31-235959.local\n"
                                 "com.apple.TimeMachine.1012-03-10-023000.local\n"
                                 "com.apple.TimeMachine.2024-03-02-101500.local\n"
                                 "com.apple.TimeMachine.1700-01-01-000000.local\n");
    });
    const auto dates = LocalSnapshots::dates("/", runner, 3s);
    ASSERT_TRUE(dates);
    ASSERT_EQ(dates->size(), 4u);
    // 1700 and 2024 are within the clock's range, whatever the time zone.
    ASSERT_TRUE((*dates)[0] && (*dates)[1]);
    EXPECT_LT(*(*dates)[0], std::chrono::system_clock::from_time_t(0));
    EXPECT_GT(*(*dates)[1], std::chrono::system_clock::from_time_t(0));
    EXPECT_EQ((*dates)[2], std::nullopt);
    EXPECT_EQ((*dates)[3], std::nullopt);
}

TEST(LocalSnapshots, NoUsableAnswerIsUnknown) {
    // The last run prints a snapshot name but exits with 1: the status decides, not the text.
    for (const auto& run : {CommandRun::timedOut(), CommandRun::couldNotStart(),
                            test::finished(1, "com.apple.TimeMachine.x")}) {
        test::FakeRunner runner([&](auto&, auto&) { return run; });
        EXPECT_EQ(LocalSnapshots::count("/", runner, 3s), std::nullopt);
        EXPECT_EQ(LocalSnapshots::dates("/", runner, 3s), std::nullopt);
    }
    // Linux has no Time Machine utility: the real runner cannot start it.
    if (::access("/usr/bin/tmutil", F_OK) != 0) {
        ProcessCommandRunner real;
        EXPECT_EQ(LocalSnapshots::count("/", real, 3s), std::nullopt);
    }
}

} // namespace
} // namespace kelvarin
