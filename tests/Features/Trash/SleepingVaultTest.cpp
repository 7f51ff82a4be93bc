/*
 * These tests check the geometry that frame computes for the vault drawing from a turn angle, a
 * lid lift and a view size, along with the choice of lock symbol. Expected positions are worked
 * out for a 900 by 560 view, where the scale is 1.
 */
#include "Features/Trash/SleepingVault.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvarin {
namespace {

using SleepingVault::frame;

TEST(SleepingVault, TheLidRisesWithinItsRangeAndTheLockOpensPastHalf) {
    const auto closed = frame(0, 0, 900, 560);
    const auto raised = frame(0, 1, 900, 560);
    // A lift outside 0 to 1 is clamped, so -0.5 draws as closed and 3 as fully raised.
    EXPECT_EQ(frame(0, -0.5, 900, 560).lid, closed.lid);
    EXPECT_EQ(frame(0, 3, 900, 560).lid, raised.lid);
    EXPECT_DOUBLE_EQ(closed.lidTop - raised.lidTop, 36); // 18 above the body closed, 54 raised
    // Screen y grows downwards, so a smaller value means the lid sits higher.
    EXPECT_LT(closed.lidTop, closed.body.back().points[0].y);

    struct Case {
        bool isLocked;
        double lidLift;
        std::string symbol;
    };
    // The threshold is exclusive: at exactly 0.5 the lock is still shut. An unlocked vault shows
    // the open lock even with the lid down.
    const Case cases[] = {
        {.isLocked = true, .lidLift = 0, .symbol = "lock.fill"},
        {.isLocked = true, .lidLift = 0.5, .symbol = "lock.fill"},
        {.isLocked = true, .lidLift = 0.51, .symbol = "lock.open.fill"},
        {.isLocked = true, .lidLift = 1, .symbol = "lock.open.fill"},
        {.isLocked = false, .lidLift = 0, .symbol = "lock.open.fill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lidLift) + (c.isLocked ? " locked" : " open"));
        EXPECT_EQ(SleepingVault::lockSymbol(c.isLocked, c.lidLift), c.symbol);
    }
}

TEST(SleepingVault, FitsTheViewCentredAtItsDesignScale) {
    struct Case {
        const char* name;
        double width, height;
        Point plateCorner; // p(-0.75, -0.75, 0) at angle 0
        double ringRadius;
    };
    // The smaller of the two ratios sets the scale. At 1120 by 560 the height ratio of 1 wins over
    // 1120 / 900, so only x moves, to 1120 / 2 = 560. At 450 by 280 the scale is 0.5, which turns
    // 172.5 into 86.25 and 195 into 97.5.
    const Case cases[] = {
        {"design size", 900, 560, {450, 172.5}, 195},
        {"twice as wide as high: fits the height, centred across", 1120, 560, {560, 172.5}, 195},
        {"half size", 450, 280, {225, 86.25}, 97.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto f = frame(0, 0, c.width, c.height);
        ASSERT_EQ(f.plate.size(), 4u);
        EXPECT_NEAR(f.plate[0].x, c.plateCorner.x, 1e-9);
        EXPECT_NEAR(f.plate[0].y, c.plateCorner.y, 1e-9);
        EXPECT_DOUBLE_EQ(f.ringRadius, c.ringRadius);
    }
}

TEST(SleepingVault, AtRestTheLockSitsOnTheEdgeNearestTheViewer) {
    const auto f = frame(0, 0, 900, 560);
    // This projection holds only for the 900 by 560 view at angle 0; another size or angle needs
    // other values.
    const IsoProjection iso{.center = {0.5, 0.5}, .cell = 150, .anchor = {450, 360}};
    EXPECT_EQ(f.lock, iso.point(1, 1, 67.2));
    EXPECT_EQ(f.ringCenter, iso.point(0.5, 0.5, 72));
    EXPECT_EQ(f.grid.size(), 8u);
    // Two sides face the viewer: two ribs each, inside their face's height.
    ASSERT_EQ(f.body.size(), 3u);
    ASSERT_EQ(f.ribs.size(), 4u);
    for (const auto& rib : f.ribs) {
        ASSERT_EQ(rib.size(), 2u);
        EXPECT_GT(rib[0].y, rib[1].y); // from near the bottom up
    }
    // Turned, the nearest corner is still chosen by its drawn height.
    const auto turned = frame(40, 0, 900, 560);
    // This proves only that the lock moved, not which corner it moved to.
    EXPECT_NE(turned.lock, f.lock);
}

} // namespace
} // namespace kelvarin
