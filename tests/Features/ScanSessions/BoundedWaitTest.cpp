#include "tests/QtSupport/SessionTestSupport.h"

#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace kelvarin {
namespace {

// A wait for what never comes fails the test at the line that waited, once its limit has passed;
// one for what a posted event brings ends without a failure.
TEST(BoundedWait, FailsWhereItWaitedWhenWhatItWaitsForNeverComes) {
    test::testApplication();
    struct Case {
        const char* what;
        bool comes;
    };
    const Case cases[] = {
        {.what = "never comes", .comes = false},
        {.what = "comes with a posted event", .comes = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto come = std::make_shared<bool>(false);
        if (c.comes)
            QTimer::singleShot(0, [come] { *come = true; });
        ::testing::TestPartResultArray failures;
        bool held = false;
        int line = 0;
        {
            const ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            const auto limit = c.comes ? test::waitLimit : std::chrono::milliseconds(50);
            line = __LINE__ + 1;
            held = test::runUntil([&] { return *come; }, limit);
        }
        EXPECT_EQ(held, c.comes);
        ASSERT_EQ(failures.size(), c.comes ? 0 : 1);
        if (!c.comes) {
            EXPECT_STREQ(failures.GetTestPartResult(0).file_name(), __FILE__);
            EXPECT_EQ(failures.GetTestPartResult(0).line_number(), line);
            EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
        }
    }
}

} // namespace
} // namespace kelvarin
