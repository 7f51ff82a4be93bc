#include "Features/Shell/Credits.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using Line = Credits::Line;

struct CreditsCase {
    const char* name;
    const char* text;
    std::vector<Line> lines;
};

class CreditsTable : public ::testing::TestWithParam<CreditsCase> {};

TEST_P(CreditsTable, HeadingsAreLinesBeforeAnAddress) {
    const CreditsCase& c = GetParam();
    const Credits credits = Credits::from(c.text);
    EXPECT_EQ(credits.lines, c.lines);
    // Each line is written back with a newline after it, the last one too, so the empty text,
    // which parses to one empty line, comes back as a single "\n".
    std::string expected;
    for (const Line& line : c.lines)
        expected += line.text + "\n";
    EXPECT_EQ(credits.text(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CreditsTable,
    ::testing::Values(
        CreditsCase{"nameAddressNames",
                    "Qt\nhttps://qt.io\nAlice\nBob",
                    {{"Qt", true}, {"https://qt.io", false}, {"Alice", false}, {"Bob", false}}},
        CreditsCase{"twoAddresses", "https://a\nhttps://b", {{"https://a", true}, {"https://b", false}}},
        CreditsCase{"otherSchemes",
                    "A\nhttp://a\nB\nHTTPS://b\nC\n https://c",
                    {{"A", false},
                     {"http://a", false},
                     {"B", false},
                     {"HTTPS://b", false},
                     {"C", false},
                     {" https://c", false}}},
        CreditsCase{"carriageReturnStays", "A\r\nhttps://a", {{"A\r", true}, {"https://a", false}}},
        CreditsCase{"empty", "", {{"", false}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelvarin
