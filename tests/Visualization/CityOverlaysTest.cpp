#include "Visualization/CityOverlays.h"
#include "tests/Rules/RulesTreeFixture.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

CityLabel labelAt(std::int64_t id, std::int64_t size, float x, float y) {
    return {.id = id, .node = NodeID{std::uint32_t(id)}, .size = size, .position = {x, y}};
}

std::vector<std::int64_t> idsOf(const std::vector<CityLabel>& labels) {
    std::vector<std::int64_t> ids;
    for (const CityLabel& label : labels)
        ids.push_back(label.id);
    return ids;
}

// Two labels 0.125 apart both ways: the layer's size turns that into 149 or 150 points across
// and 60 or 66 down (0.125 is exact in single precision, so the bounds are met exactly).
TEST(CityOverlays, LabelsCloserThanTheSpacingBothWaysKeepOnlyTheLarger) {
    struct Case {
        double width, height;
        std::vector<std::int64_t> kept;
    };
    const std::vector<CityLabel> labels{labelAt(1, 5, 0.375f, 0.625f), labelAt(2, 9, 0.25f, 0.5f)};
    for (const Case& c : {Case{1192, 480, {2}},    // 149 x 60: crowded
                          Case{1200, 480, {2, 1}}, // 150 across
                          Case{1192, 528, {2, 1}}, // 66 down
                          Case{1200, 528, {2, 1}}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(idsOf(CityOverlays::spacedLabels(labels, c.width, c.height)), c.kept);
    }
}

TEST(CityOverlays, EqualSizesKeepTheScenesOrderAndALabelIsJudgedOnlyAgainstKeptOnes) {
    // 3 and 1 are equal and crowded: 3 comes first in the scene and wins.
    EXPECT_EQ(
        idsOf(CityOverlays::spacedLabels({labelAt(3, 5, 0.5f, 0.5f), labelAt(1, 5, 0.51f, 0.5f)}, 1000, 800)),
        (std::vector<std::int64_t>{3}));
    // 2 is dropped beside 1; 3 is near 2 only, so it stays.
    EXPECT_EQ(
        idsOf(CityOverlays::spacedLabels(
            {labelAt(1, 30, 0.1f, 0.5f), labelAt(2, 20, 0.2f, 0.5f), labelAt(3, 10, 0.3f, 0.5f)}, 1000, 800)),
        (std::vector<std::int64_t>{1, 3}));
    EXPECT_TRUE(CityOverlays::spacedLabels({}, 1000, 800).empty());
}

TEST(CityOverlays, AFolderWithoutADistrictStandsOnItsNearestEnclosingOne) {
    const ScanTree tree = test::RulesTreeFixture("/r").file("a/b/c/file", 10).file("d/file", 5).build();
    const NodeID a = test::RulesTreeFixture::find(tree, "a");
    const NodeID c = test::RulesTreeFixture::find(tree, "a/b/c");
    const NodeID d = test::RulesTreeFixture::find(tree, "d");
    City city;
    city.districts.push_back({.node = tree.root});
    city.districts.push_back({.node = a});
    EXPECT_EQ(CityOverlays::enclosingDistrict(city, tree, c), 1);
    EXPECT_EQ(CityOverlays::enclosingDistrict(city, tree, a), 1);
    EXPECT_EQ(CityOverlays::enclosingDistrict(city, tree, d), 0);
    city.districts.erase(city.districts.begin());
    EXPECT_EQ(CityOverlays::enclosingDistrict(city, tree, d), std::nullopt);
}

} // namespace
} // namespace kelvarin
