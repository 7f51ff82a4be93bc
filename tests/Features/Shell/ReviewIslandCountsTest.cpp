/*
 * Runs one parameterised test over a table of group counts, checking the dots, rows, glow and
 * label that ReviewIslandCounts derives from each.
 */
#include "Features/Shell/ReviewIslandCounts.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

struct CountCase {
    int groups;
    int lit;
    int rows;
    bool full;
    double glow;
    const char* label;
};

class ReviewIslandTable : public ::testing::TestWithParam<CountCase> {};

TEST_P(ReviewIslandTable, DotsAndLabel) {
    const CountCase& c = GetParam();
    const ReviewIslandCounts counts{.groupCount = c.groups};
    EXPECT_EQ(counts.litDots(), c.lit);
    EXPECT_EQ(counts.rows(), c.rows);
    EXPECT_EQ(counts.isFull(), c.full);
    EXPECT_DOUBLE_EQ(counts.glow(), c.glow);
    EXPECT_EQ(counts.label(), QString::fromUtf8(c.label));
}

// Dots stop at 9 while the label keeps the real count, so 12 groups light 9 dots but read 12
// items. Rows hold three dots and round up: 4 dots need 2 rows. Full and the stronger glow begin
// at 9.
INSTANTIATE_TEST_SUITE_P(Groups, ReviewIslandTable,
                         ::testing::Values(CountCase{0, 0, 0, false, 0.6, "Review, 0 items"},
                                           CountCase{1, 1, 1, false, 0.6, "Review, 1 item"},
                                           CountCase{4, 4, 2, false, 0.6, "Review, 4 items"},
                                           CountCase{9, 9, 3, true, 1.0, "Review, 9 items"},
                                           CountCase{12, 9, 3, true, 1.0, "Review, 12 items"}));

} // namespace
} // namespace kelvarin
