/*
 * Checks the number and geometry helpers behind the drawn shapes: lit bar segments, chamfered
 * outlines, corner brackets, scanline rows and clamped shares. They take plain numbers and return
 * counts, points or rows, so exact values can be compared without drawing anything. Many cases sit
 * at the edges, where NaN, infinite, negative or zero input must still give something drawable.
 */
#include "DesignSystem/HUDShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kelvarin {
namespace {

TEST(SegmentBar, LitCount) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::int64_t count;
        double fraction;
        std::int64_t lit;
    };
    // The count is multiplied by the fraction, rounded, and held between 0 and the count: 40 *
    // 0.35 lights 14. In the row with the largest count the product is beyond 64 bits, so the
    // limit has to apply before the conversion to an integer.
    const Case cases[] = {
        {.count = 10, .fraction = 0.04, .lit = 1}, // rounds to 0, but a positive share lights one
        {.count = 10, .fraction = 0.05, .lit = 1},
        {.count = 10, .fraction = 0.25, .lit = 3}, // halves away from zero
        {.count = 10, .fraction = 0.5, .lit = 5},
        {.count = 10, .fraction = 1.0, .lit = 10},
        {.count = 10, .fraction = 1.7, .lit = 10},
        {.count = 10, .fraction = 0, .lit = 0},
        {.count = 10, .fraction = -0.3, .lit = 0},
        {.count = 10, .fraction = nan, .lit = 0},
        {.count = 0, .fraction = 0.5, .lit = 0},
        {.count = 0, .fraction = 7, .lit = 0},
        {.count = 40, .fraction = 0.35, .lit = 14},
        {.count = 40, .fraction = 1e-300, .lit = 1},
        {.count = 40, .fraction = inf, .lit = 40},
        {.count = 40, .fraction = -inf, .lit = 0},
        {.count = 40, .fraction = 1e300, .lit = 40},
        {.count = std::numeric_limits<std::int64_t>::max(),
         .fraction = 2.0,
         .lit = std::numeric_limits<std::int64_t>::max()},
        {.count = -5, .fraction = 0.5, .lit = 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " × " + std::to_string(c.fraction));
        EXPECT_EQ(SegmentBar::litCount(c.count, c.fraction), c.lit);
    }
}

TEST(ChamferShape, CutIsLimitedToHalfTheShorterSide) {
    // Half of the shorter side, 12, is 6, so the cut of 10 becomes 6. Points run clockwise from
    // the end of the top-left cut, and only the top-left and bottom-right corners are cut.
    EXPECT_EQ(chamferPath({0, 0, 12, 40}, 10),
              (std::vector<Point>{{6, 0}, {12, 0}, {12, 34}, {6, 40}, {0, 40}, {0, 6}}));
    // Here 8 is below the limit of 15 and stays: 10 + 8 = 18 on the top edge, 50 - 8 = 42 on the
    // right one.
    EXPECT_EQ(chamferPath({10, 20, 100, 30}, 8),
              (std::vector<Point>{{18, 20}, {110, 20}, {110, 42}, {102, 50}, {10, 50}, {10, 28}}));
    // No cut: the six points fall pairwise together at the top-left and bottom-right corners.
    EXPECT_EQ(chamferPath({0, 0, 30, 20}, 0),
              (std::vector<Point>{{0, 0}, {30, 0}, {30, 20}, {30, 20}, {0, 20}, {0, 0}}));
}

TEST(HUDCorners, BracketsSitInsideTheInsetRectangle) {
    const auto brackets = cornerBrackets({16, 24, 100, 50}, 10);
    // Stops the test before the indexing below could run past the end.
    ASSERT_EQ(brackets.size(), 4u);
    // A bracket is arm end, corner, arm end, with arms of 10 pointing inwards; index 0 is the
    // top-left corner and 3 the bottom-right.
    EXPECT_EQ(brackets[0], (std::vector<Point>{{26, 24}, {16, 24}, {16, 34}}));
    EXPECT_EQ(brackets[3], (std::vector<Point>{{106, 74}, {116, 74}, {116, 64}}));
}

TEST(Scanlines, EveryThirdRowBelowTheHeight) {
    EXPECT_EQ(scanlineRows(7), (std::vector<double>{0, 3, 6}));
    // The height itself is excluded, so a row at 6 would already lie outside.
    EXPECT_EQ(scanlineRows(6), (std::vector<double>{0, 3}));
    EXPECT_TRUE(scanlineRows(0).empty());
    EXPECT_TRUE(scanlineRows(-4).empty());
    EXPECT_TRUE(scanlineRows(std::nan("")).empty());
}

TEST(ReadoutShare, ClampedWhenDrawn) {
    EXPECT_EQ(clampedShare(-0.5), 0);
    EXPECT_EQ(clampedShare(1.7), 1);
    EXPECT_EQ(clampedShare(0.25), 0.25);
    // NaN needs its own handling, because std::clamp would return it unchanged.
    EXPECT_EQ(clampedShare(std::nan("")), 0);
}

} // namespace
} // namespace kelvarin
