/*
 * Checks placePins, which sets label pins over a view so that they do not overlap. Labels are
 * taken from the largest down; each tries its anchor and then up to four steps of one pin height
 * above it, and gets no pin if all five spots are taken. Worked cases fix the limits of that rule,
 * and plainPlacement restates it by comparing pairs directly, as a measure for random crowds.
 */
#include "Features/Overview/PinPlacement.h"

#include "Visualization/CityMark.h"

#include <gtest/gtest.h>

#include <random>

namespace kelvarin {
namespace {

// Positions are fractions of the view's width and height. The node id is made from the size, so
// labels need different sizes to have different ids.
CityMarkLabel at(float x, float y, std::int64_t size) {
    return CityMarkLabel{.node = NodeID{static_cast<std::uint32_t>(size)}, .size = size, .position = {x, y}};
}

std::vector<double> lifts(const std::vector<PlacedPin<CityMarkLabel>>& pins) {
    std::vector<double> result;
    for (const auto& pin : pins)
        result.push_back(pin.lift);
    return result;
}

// The placement as the plain pairwise form states it, for comparison.
std::vector<PlacedPin<CityMarkLabel>> plainPlacement(std::vector<CityMarkLabel> labels, double w, double h,
                                                     double pw, double ph) {
    // The sort is stable, so labels of equal size keep their input order; the comparison with
    // placePins depends on that.
    std::ranges::stable_sort(labels, [](const auto& a, const auto& b) { return a.size > b.size; });
    std::vector<PlacedPin<CityMarkLabel>> placed;
    for (const auto& label : labels) {
        const double x = w * label.position.x, y = h * label.position.y;
        for (int step = 0; step <= 4; ++step) {
            const double lift = ph * step;
            // Both distances must be strictly below the pin's size, so pins that just touch do not
            // collide. Lift is subtracted from y because y grows downwards.
            const bool collides = std::ranges::any_of(placed, [&](const auto& p) {
                return std::abs(x - w * p.label.position.x) < pw &&
                       std::abs((y - lift) - (h * p.label.position.y - p.lift)) < ph;
            });
            if (!collides) {
                placed.push_back({label, lift});
                break;
            }
        }
    }
    return placed;
}

TEST(PinPlacement, CrowdedPinsClimbFiveHighAndThenGetNone) {
    const std::vector<CityMarkLabel> crowd{at(0.5f, 0.5f, 10), at(0.5f, 0.5f, 60), at(0.5f, 0.5f, 50),
                                           at(0.5f, 0.5f, 40), at(0.5f, 0.5f, 30), at(0.5f, 0.5f, 20)};
    // All six share one anchor, so sizes 60 down to 20 take the lifts 0 to 104 and size 10 finds
    // no spot left.
    const auto reclaim = placePins(crowd, 800, 600, 84, 26);
    EXPECT_EQ(lifts(reclaim), (std::vector<double>{0, 26, 52, 78, 104}));
    EXPECT_EQ(reclaim.front().label.size, 60);
    EXPECT_EQ(reclaim.back().label.size, 20) << "the smallest is left out";
    EXPECT_EQ(lifts(placePins(crowd, 800, 600, 180, 28)), (std::vector<double>{0, 28, 56, 84, 112}));
    EXPECT_EQ(placePins(std::vector{at(0.1f, 0.9f, 1), at(0.7f, 0.2f, 2), at(0.3f, 0.3f, 3), at(0, 0, 4),
                                    at(1, 1, 5), at(0.5f, 0.5f, 6)},
                        0, 0, 84, 26)
                  .size(),
              5u)
        << "a view of no size puts every anchor on one point";
}

TEST(PinPlacement, CollisionsAreStrict) {
    struct Case {
        const char* name;
        double width, height;
        float x2, y2;
        double pinWidth, pinHeight;
        double lift;
    };
    // The first pin stays at the origin, being larger. 168 * 0.5 puts the second exactly 84 away,
    // which is free; 167.8 * 0.5 gives 83.9, which collides, so it climbs one pin height of 26.
    const Case cases[] = {
        {"84 apart across", 168, 100, 0.5f, 0, 84, 26, 0},
        {"83.9 apart across", 167.8, 100, 0.5f, 0, 84, 26, 26},
        {"26 apart down", 100, 52, 0, 0.5f, 84, 26, 0},
        {"100 apart, wide pins", 200, 100, 0.5f, 0, 180, 28, 28},
        {"200 apart, wide pins", 400, 100, 0.5f, 0, 180, 28, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pins = placePins(std::vector{at(0, 0, 2), at(c.x2, c.y2, 1)}, c.width, c.height,
                                    c.pinWidth, c.pinHeight);
        ASSERT_EQ(pins.size(), 2u);
        EXPECT_EQ(pins[1].lift, c.lift);
    }
}

TEST(PinPlacement, TheGridGivesThePlainResult) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> fraction(0, 1);
    // 400 labels share 50 possible sizes, so ties are certain and the order among them is compared
    // too.
    std::uniform_int_distribution<int> size(1, 50);
    for (int round = 0; round < 30; ++round) {
        std::vector<CityMarkLabel> labels;
        for (int i = 0; i < 400; ++i)
            labels.push_back(CityMarkLabel{.node = NodeID{static_cast<std::uint32_t>(i)},
                                           .size = size(random),
                                           .position = {fraction(random), fraction(random)}});
        const auto grid = placePins(labels, 1440, 900, 84, 26);
        const auto plain = plainPlacement(labels, 1440, 900, 84, 26);
        ASSERT_EQ(grid.size(), plain.size());
        for (std::size_t i = 0; i < grid.size(); ++i) {
            EXPECT_EQ(grid[i].label, plain[i].label);
            EXPECT_EQ(grid[i].lift, plain[i].lift);
        }
    }
}

} // namespace
} // namespace kelvarin
