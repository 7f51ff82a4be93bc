/*
 * Turns marks on tree nodes into one flag per city block and into labels, first through the free
 * function cityMarkFlags, then through a CityScene. Both halves share one five-block city, so an
 * expected flag list reads in the order of that city's blocks. The scene tests install the city in
 * SetUp, pass marks and tags to setMarks, and find labels only while setMarking is on. A later
 * setCity has to work out flags and labels again from the marks the scene already holds.
 */
#include "Visualization/CityMark.h"
#include "Visualization/CityScene.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

// root (1) holds district 1 (folder 2) and a building (4); district 1 holds its own files-here
// building (node 2) and a file (3).
City smallCity() {
    City city;
    city.extent = {0, 0, 160, 100};
    city.districts = {
        {.rect = city.extent, .node = NodeID{1}, .top = 0.12f, .size = 100},
        {.rect = {10, 10, 60, 60}, .node = NodeID{2}, .depth = 1, .parent = 0, .top = 0.24f, .size = 60}};
    auto block = [](GroundRect rect, std::int64_t district, std::uint32_t node, CityBlock::Kind kind,
                    float base, float height) {
        return CityBlock{.rect = rect,
                         .base = base,
                         .height = height,
                         .district = district,
                         .node = NodeID{node},
                         .kind = kind,
                         .size = 10};
    };
    // The tests depend on this order: flag lists match it index by index, and the erase calls
    // further down expect the two buildings of district 1 at indexes 2 and 3.
    city.blocks = {block(city.extent, 0, 1, CityBlock::Kind::plinth, 0, 0.12f),
                   block({10, 10, 60, 60}, 1, 2, CityBlock::Kind::plinth, 0.12f, 0.12f),
                   block({20, 20, 10, 10}, 1, 2, CityBlock::Kind::building, 0.24f, 3),
                   block({40, 40, 10, 10}, 1, 3, CityBlock::Kind::building, 0.24f, 5),
                   block({100, 20, 20, 20}, 0, 4, CityBlock::Kind::building, 0.12f, 8)};
    return city;
}

// A flag of 0 means unmarked, 1 lit through a marked folder, 2 a solid rim of its own and 3 a
// dashed one. Marking node 2 dashed gives 3 to its plinth but only 1 to the files-here building
// with the same node, because the folder's rim goes on the plinth. Node 3 inherits 1, and node 4
// stays 0 as it stands in the root district.
TEST(CityMarkFlags, MarkRimsInheritAndLetABuildingsOwnMarkWin) {
    struct Case {
        const char* name;
        CityMarks marks;
        std::vector<float> flags;
    };
    const Case cases[] = {
        {.name = "no marks", .marks = {}, .flags = {0, 0, 0, 0, 0}},
        {.name = "a solid root lights everything",
         .marks = {{NodeID{1}, CityMark::solid}},
         .flags = {2, 1, 1, 1, 1}},
        {.name = "a dashed district: plinth rim, files-here lit",
         .marks = {{NodeID{2}, CityMark::dashed}},
         .flags = {0, 3, 1, 1, 0}},
        {.name = "a marked file in a marked folder keeps its own rim",
         .marks = {{NodeID{2}, CityMark::solid}, {NodeID{3}, CityMark::dashed}},
         .flags = {0, 2, 1, 3, 0}},
        {.name = "a marked building alone",
         .marks = {{NodeID{4}, CityMark::solid}},
         .flags = {0, 0, 0, 0, 2}},
        {.name = "a node not in the city",
         .marks = {{NodeID{99}, CityMark::solid}},
         .flags = {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cityMarkFlags(smallCity(), c.marks), c.flags);
    }
}

struct Marks : ::testing::Test {
    CityScene scene;
    int markLabelChanges = 0;
    void SetUp() override {
        scene.setClock([] { return 5.0; });
        QObject::connect(&scene, &CityScene::markLabelsChanged, [this] { ++markLabelChanges; });
        scene.setCity(smallCity(), false);
    }
};

TEST_F(Marks, LabelsLargestFirstThenByNodeAndOnlyWhatTheCityHolds) {
    // Node 99 carries the largest size, 90, but has no place in the city and drops out. The others
    // sort as 70, 50 and 50, and the tie goes to the lower node, hence 2, 3, 4.
    scene.setMarks({{NodeID{2}, CityMark::solid}}, {{NodeID{4}, {.size = 50, .mark = CityMark::dashed}},
                                                    {NodeID{3}, {.size = 50, .mark = CityMark::solid}},
                                                    {NodeID{2}, {.size = 70, .mark = CityMark::solid}},
                                                    {NodeID{99}, {.size = 90, .mark = CityMark::solid}}});
    EXPECT_TRUE(scene.markLabels().empty()) << "no labels while the lens is off";
    scene.setMarking(true);
    std::vector<std::uint32_t> nodes;
    for (const CityMarkLabel& label : scene.markLabels())
        nodes.push_back(label.node.raw);
    EXPECT_EQ(nodes, (std::vector<std::uint32_t>{2, 3, 4}));
    ASSERT_EQ(scene.markLabels().size(), 3u);
    EXPECT_EQ(scene.markLabels()[0].district, 1) << "found through its district";
    EXPECT_EQ(scene.markLabels()[1].district, 1) << "the district of the building";
    EXPECT_EQ(scene.markLabels()[2].mark, CityMark::dashed);

    // A new city places the same tags anew: on the district the node now has, and none for a
    // building the city no longer holds.
    City moved = smallCity();
    moved.districts[1].node = NodeID{3};
    // Erasing from the back keeps index 2 pointing at the files-here building. Node 2 then has
    // only its plinth left, which earns it no label.
    moved.blocks.erase(moved.blocks.begin() + 3);
    moved.blocks.erase(moved.blocks.begin() + 2);
    scene.setCity(moved, false);
    nodes.clear();
    for (const CityMarkLabel& label : scene.markLabels())
        nodes.push_back(label.node.raw);
    EXPECT_EQ(nodes, (std::vector<std::uint32_t>{3, 4}));
    ASSERT_EQ(scene.markLabels().size(), 2u);
    EXPECT_EQ(scene.markLabels()[0].district, 1) << "node 3 is now a district";
    EXPECT_EQ(scene.markLabels()[1].district, 0);

    scene.setMarking(false);
    EXPECT_TRUE(scene.markLabels().empty()) << "turning the lens off empties the labels at once";
}

TEST_F(Marks, RecomputesFlagsForEveryNewCityAndSwitchesAtOnceWithReducedMotion) {
    scene.setMarks({{NodeID{1}, CityMark::solid}}, {});
    const std::int64_t version = scene.markVersion;
    City bigger = smallCity();
    // One block more than before, so flags kept from the old city would be one short.
    bigger.blocks.push_back(bigger.blocks.back());
    scene.setCity(bigger, false);
    EXPECT_EQ(scene.markFlags.size(), bigger.blocks.size());
    EXPECT_EQ(scene.markVersion, version + 1);

    scene.setReduceMotion(true);
    scene.setMarking(true);
    EXPECT_EQ(scene.markStrength, 1);
    scene.setMarking(false);
    EXPECT_EQ(scene.markStrength, 0);
}

TEST_F(Marks, EasesTheStrengthAndWakesOnTintChanges) {
    int wakes = 0;
    scene.setWake([&] { ++wakes; });
    scene.setMarkTint(CityMarkTint::white());
    EXPECT_EQ(wakes, 0) << "the same tint";
    scene.setMarkTint(CityMarkTint::of(PaletteCategory::system));
    EXPECT_EQ(wakes, 1);
    scene.setMarking(true);
    EXPECT_TRUE(scene.step(0.1f, 5));
    // The strength closes in on 1 at a rate of 6 per second: 0.1 seconds give 1 - exp(-0.6), about
    // 0.45.
    EXPECT_NEAR(scene.markStrength, 1 - std::exp(-0.6f), 1e-5);
}

} // namespace
} // namespace kelvarin
