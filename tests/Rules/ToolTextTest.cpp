/*
 * Checks the helpers that read what command-line tools print: splitting and trimming text, parsing
 * and ordering version numbers, choosing the one line that explains a failure, and turning the way
 * a command ended into the result of a clean. The cases lean on odd input such as Unicode line
 * breaks, overflowing numbers and blank error output.
 */
#include "Rules/ToolText.h"
#include "Integrations/ToolProbe.h"
#include "Integrations/ToolVersion.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

TEST(ToolText, SplitsAtEveryLineBreakAndDropsEmptyLines) {
    // Besides the ASCII breaks this holds U+0085, U+2028 and U+2029 in UTF-8. The literal is cut
    // before "f" because a hex escape would otherwise take that letter as another digit.
    const auto lines = ToolText::lines("a\r\nb\rc\vd\fe\xC2\x85"
                                       "f\xE2\x80\xA8g\xE2\x80\xA9h\n\n\ni");
    const std::vector<std::string_view> expected{"a", "b", "c", "d", "e", "f", "g", "h", "i"};
    EXPECT_EQ(lines, expected);
    // The no-break space and the em space are trimmed at the ends like a tab; the space inside
    // stays.
    EXPECT_EQ(ToolText::trimHorizontal("\t \xC2\xA0x y\xE2\x80\x83 "), "x y");
    EXPECT_EQ(ToolText::trimWhitespace("\n \"x\"\r\n"), "\"x\"");
}

TEST(ToolVersion, ParsesTheFirstNumberWithUpToTwoMore) {
    struct Case {
        const char* text;
        std::optional<ToolVersion> expected;
    };
    // An overflowing first number means no version at all, while an overflowing later one counts
    // as 0 and parsing goes on: the third part of 1.(overflow).3 is still 3. Numbers after the
    // first version, such as Python's in pip's answer, are ignored.
    const Case cases[] = {
        {"10.2.4", ToolVersion{10, 2, 4}},
        {"1.22", ToolVersion{1, 22, 0}},
        {"v20", ToolVersion{20, 0, 0}},
        {"pip 24.0 from /usr/lib/python3/dist-packages/pip (python 3.12)", ToolVersion{24, 0, 0}},
        {"no digits here", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999.1", std::nullopt},
        {"1.99999999999999999999.3", ToolVersion{1, 0, 3}},
        {"1.2.99999999999999999999", ToolVersion{1, 2, 0}},
        {"3.", ToolVersion{3, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ToolVersion::parse(c.text), c.expected);
    }
    EXPECT_EQ(ToolVersion::parse("10.2")->description(), "10.2.0");
}

TEST(ToolVersion, OrdersMajorFirst) {
    EXPECT_LT((ToolVersion{20, 1, 0}), (ToolVersion{20, 10, 0}));
    EXPECT_LT((ToolVersion{20, 10, 0}), (ToolVersion{21, 0, 0}));
    EXPECT_GT((ToolVersion{2, 0, 0}), (ToolVersion{1, 99, 99}));
}

TEST(FailureMessage, TakesTheLastNonBlankLineOfTheRightStream) {
    struct Case {
        const char* what;
        CommandOutput output;
        std::string expected;
    };
    const std::string longLine(250, 'x');
    // The choice of stream depends on the error output being empty, not blank: a lone line break
    // still wins over "out" and gives an empty message.
    const Case cases[] = {
        {"error output first",
         {.exitStatus = 2, .standardOutput = "out", .standardError = "first\n  the line \t\n\n\n"},
         "the line"},
        {"blank error output still wins",
         {.exitStatus = 1, .standardOutput = "out", .standardError = "\n"},
         ""},
        {"empty error output falls back",
         {.exitStatus = 1, .standardOutput = "a\nb\n", .standardError = ""},
         "b"},
        {"nothing at all", {.exitStatus = 1}, ""},
        {"cut at 200 characters", {.exitStatus = 1, .standardError = longLine}, std::string(200, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureMessage(c.output), c.expected);
    }
}

TEST(ToolCleanRun, FollowsHowTheCommandEnded) {
    using test_run = CommandRun;
    EXPECT_EQ(ToolCleanRun::from(test_run::finished({.exitStatus = 0, .standardOutput = "x"})),
              ToolCleanRun::succeeded());
    EXPECT_EQ(ToolCleanRun::from(test_run::finished({.exitStatus = 1, .standardError = "denied\n"})),
              ToolCleanRun::failed(1, "denied"));
    EXPECT_EQ(ToolCleanRun::from(test_run::timedOut()), ToolCleanRun::timedOut());
    // A killed command gives the same result as one that never started, so no exit status is
    // reported for it.
    EXPECT_EQ(ToolCleanRun::from(test_run::killed()), ToolCleanRun::couldNotRun());
    EXPECT_EQ(ToolCleanRun::from(test_run::couldNotStart()), ToolCleanRun::couldNotRun());
}

} // namespace
} // namespace kelvarin
