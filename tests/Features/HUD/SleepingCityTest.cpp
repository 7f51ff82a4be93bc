#include "Features/HUD/SleepingCity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kelvarin {
namespace {

using Tower = SleepingCity::Tower;

TEST(SleepingCity, TheTownOfTheSeedHas110TowersAndFourSpreadAnchors) {
    const SleepingCity& city = SleepingCity::shared();
    EXPECT_EQ(city.towers().size(), 110u);
    std::vector<std::pair<int, int>> anchors;
    for (const Tower& t : city.anchors())
        anchors.emplace_back(t.i, t.j);
    EXPECT_EQ(anchors, (std::vector<std::pair<int, int>>{{7, 8}, {10, 13}, {5, 12}, {8, 11}}));
    for (const Tower& t : city.towers()) {
        SCOPED_TRACE(testing::Message() << t.i << "," << t.j);
        EXPECT_NE(t.i % 5, 4); // roads stay free
        EXPECT_NE(t.j % 5, 4);
        EXPECT_LE(t.distance, 7.6);
        EXPECT_GE(t.sector, 0);
        EXPECT_LT(t.sector, 6);
        EXPECT_GT(t.height, 0);
    }
    EXPECT_TRUE(std::ranges::is_sorted(city.towers(), {}, [](const Tower& t) { return t.i * 15 + t.j; }));
    EXPECT_EQ(SleepingCity(SleepingCity::seed).towers(), city.towers()); // the same on every launch
}

TEST(SleepingCity, TowersWakeFromTheCentreOutward) {
    struct Case {
        double progress;
        double distance;
        double awake;
    };
    const Case cases[] = {
        {0, 0, 0},
        {0.5, 0, 1 - std::pow(0.15, 3)},   // about 0.997
        {0.5, 7.6, 1 - std::pow(0.85, 3)}, // about 0.386
        {1 / 1.7, 0, 1},
        {1, 7.6, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.progress << " at " << c.distance);
        EXPECT_NEAR(SleepingCity::awake(c.progress, c.distance), c.awake, 1e-12);
    }
}

double faceHeight(const SleepingCity::Face& face) {
    // A side's first two points are its base, the last two its top; their distance is the height.
    return face.points[0].y - face.points[3].y;
}

TEST(SleepingCity, ProgressRaisesTowersFromTheirLowHeight) {
    const SleepingCity& city = SleepingCity::shared();
    const auto asleep = city.layout(0, 0, 0, 1200, 800);
    const auto woken = city.layout(0, 1, 0, 1200, 800);
    EXPECT_EQ(asleep.scale, 1);
    ASSERT_EQ(asleep.faces.size(), woken.faces.size());
    std::vector<double> low, full;
    for (const auto& face : asleep.faces) {
        EXPECT_EQ(face.awake, 0);
        if (!face.isTop)
            low.push_back(faceHeight(face));
    }
    for (const auto& face : woken.faces) {
        EXPECT_EQ(face.awake, 1);
        if (!face.isTop)
            full.push_back(faceHeight(face));
    }
    std::vector<double> expectedLow, expectedFull;
    for (const Tower& t : city.towers()) {
        expectedLow.push_back(t.height * 0.13 + 3);
        expectedFull.push_back(t.height);
    }
    // Every side of a tower has the tower's height; compare the sets of heights drawn.
    const auto distinct = [](std::vector<double> v) {
        for (double& x : v)
            x = std::round(x * 1e6) / 1e6;
        std::ranges::sort(v);
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    };
    EXPECT_EQ(distinct(low), distinct(expectedLow));
    EXPECT_EQ(distinct(full), distinct(expectedFull));
}

TEST(SleepingCity, TheArtIsScaledToFitAndCentred) {
    const SleepingCity& city = SleepingCity::shared();
    const auto full = city.layout(0, 0, 0, 1200, 800);
    const auto half = city.layout(0, 0, 0, 600, 400);
    const auto wide = city.layout(0, 0, 0, 1000, 400);
    EXPECT_EQ(half.scale, 0.5);
    EXPECT_EQ(wide.scale, 0.5);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(half.ground[k].x, full.ground[k].x / 2, 1e-9);
        EXPECT_NEAR(half.ground[k].y, full.ground[k].y / 2, 1e-9);
        EXPECT_NEAR(wide.ground[k].x, half.ground[k].x + 200, 1e-9); // centred across the extra width
        EXPECT_NEAR(wide.ground[k].y, half.ground[k].y, 1e-9);
    }
    // The ground plate stands about the canvas point (600, 470) of the 1200 x 800 art.
    EXPECT_NEAR((full.ground[0].x + full.ground[2].x) / 2, 600 + (7.5 - 7.5) * 29 * 0.866, 1e-9);
    EXPECT_NEAR((full.ground[0].y + full.ground[2].y) / 2, 470 + (0.5 + 0.5) * 29 * 0.5, 1e-9);
    EXPECT_EQ(full.roads.size(), 4u);
    EXPECT_EQ(full.anchors.size(), 4u);
}

TEST(SleepingCity, FacesArePaintedBackToFront) {
    for (double angle : {0.0, 10.0, -10.0}) {
        SCOPED_TRACE(angle);
        const auto layout = SleepingCity::shared().layout(angle, 0.7, 0, 1200, 800);
        // Each tower gives its visible sides, then its top. The centre of its footprint lies one
        // tower height below the centre of its top; those centres must run down the view.
        std::vector<double> footprints;
        const SleepingCity::Face* side = nullptr;
        for (const auto& face : layout.faces) {
            if (!face.isTop) {
                side = &face;
                continue;
            }
            ASSERT_NE(side, nullptr);
            double y = 0;
            for (const auto& p : face.points)
                y += p.y / 4;
            footprints.push_back(y + faceHeight(*side));
            side = nullptr;
        }
        EXPECT_EQ(footprints.size(), 110u);
        for (std::size_t k = 1; k < footprints.size(); ++k)
            EXPECT_GE(footprints[k], footprints[k - 1] - 1e-9);
    }
}

TEST(SleepingCity, LockedMarksTheTowersOfTheLockedZones) {
    const SleepingCity& city = SleepingCity::shared();
    for (double locked : {0.0, 0.3, 1.0}) {
        SCOPED_TRACE(locked);
        const auto layout = city.layout(0, 0, locked, 1200, 800);
        for (const auto& face : layout.faces)
            EXPECT_EQ(face.isLocked, locked > 0 && face.sector == 4);
        EXPECT_EQ(std::ranges::count_if(layout.faces, &SleepingCity::Face::isLocked) > 0, locked > 0);
    }
}

TEST(SleepingCity, SwayAndBreathing) {
    EXPECT_EQ(SleepingCity::swayAngle(9, false), 0);
    EXPECT_NEAR(SleepingCity::swayAngle(9, true), 10, 1e-12); // a quarter of the 36 s turn
    EXPECT_EQ(SleepingCity::breathing(1.25, false, 0), 1);
    EXPECT_NEAR(SleepingCity::breathing(1.25, true, 0), 1, 1e-12); // a quarter of the 5 s breath
    EXPECT_NEAR(SleepingCity::breathing(3.75, true, 0), 0.84, 1e-12);
    EXPECT_EQ(SleepingCity::breathing(3.75, true, 0.05), 1); // a waking town does not breathe
}

} // namespace
} // namespace kelvarin
