/*
 * Drives a CityScene through its calls and checks the camera, focus, labels and animations that
 * result. Most tests build a small tree with town, turn it into a City with cityOf and install it
 * with setCity, while the zoom limit test uses a hand-made city whose framing distance is known.
 * Time comes from the fixture's clock and the arguments of step, so easing and the grow wave give
 * repeatable numbers. Counters of wakes and signals run from SetUp on, so a test sets one to zero
 * or notes its value before the call it judges.
 */
#include "Visualization/CityScene.h"
#include "Visualization/CityBuilder.h"
#include "tests/Rules/RulesTreeFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelvarin {
namespace {

using test::RulesTreeFixture;

// A scene on a hand-driven clock that counts its wakes and its change notifications.
struct Scene : ::testing::Test {
    CityScene scene;
    double clock = 1000;
    int wakes = 0;
    int focusChanges = 0;
    int cityChanges = 0;
    int labelChanges = 0;

    void SetUp() override {
        // The lambda reads the member on each call, so a test moves the scene's time by assigning
        // clock.
        scene.setClock([this] { return clock; });
        scene.setWake([this] { ++wakes; });
        QObject::connect(&scene, &CityScene::focusChanged, [this] { ++focusChanges; });
        QObject::connect(&scene, &CityScene::cityChanged, [this] { ++cityChanges; });
        QObject::connect(&scene, &CityScene::labelsChanged, [this] { ++labelChanges; });
    }
};

// root: a (70) holding b (50: big 40, more 10) and side (20); c (30); top (5). Without the folder c
// a file c takes its place, so the other nodes keep their ids.
ScanTree town(bool withC = true, bool withNewcomer = false) {
    RulesTreeFixture fixture("/r");
    fixture.file("a/b/big", 40'000'000).file("a/b/more", 10'000'000).file("a/side", 20'000'000);
    if (withC)
        fixture.file("c/f", 30'000'000);
    else
        fixture.file("c", 30'000'000);
    if (withNewcomer)
        fixture.file("aaa/f", 90'000'000);
    fixture.file("top", 5'000'000);
    return fixture.build();
}

City cityOf(const ScanTree& tree) {
    return CityBuilder().build(tree, {}, {});
}

std::int64_t districtOf(const CityScene& scene, const ScanTree& tree, std::string_view path) {
    // A node without a district becomes -1, which matches no real index, so a failed lookup shows
    // as a failed expectation.
    return scene.city().districtIndex(RulesTreeFixture::find(tree, path)).value_or(-1);
}

TEST_F(Scene, FramesTheFirstCityAtOnceAndLeavesTheCameraOnLaterInstalls) {
    const ScanTree tree = town();
    scene.setCity(cityOf(tree), false);
    EXPECT_EQ(scene.camera.current, scene.camera.goal);
    EXPECT_NEAR(scene.maximumDistance, scene.camera.goal.distance * 1.6f, 1e-3);
    EXPECT_GT(wakes, 0);
    EXPECT_EQ(scene.cityVersion, 1);
    // Three stacked plinths of 0.12 (root, a and b) lift the building to 0.36, and its own height
    // of 14.35 brings the roof to 14.71.
    EXPECT_FLOAT_EQ(scene.tallest, 3 * 0.12f + 14.35f)
        << "the largest building stands in a district at depth 2";

    scene.camera.goal.distance = 77;
    scene.setCity(cityOf(tree), false);
    EXPECT_EQ(scene.camera.goal.distance, 77) << "a later city does not reframe";
    EXPECT_EQ(cityChanges, 2) << "the city notifies on every install";
    EXPECT_EQ(scene.cityVersion, 2);
}

TEST_F(Scene, KeepsTheFocusedFolderAcrossRebuildsOrReturnsToTheRoot) {
    const ScanTree before = town();
    scene.setCity(cityOf(before), false);
    scene.focusDistrict(districtOf(scene, before, "c"));
    const std::int64_t old = scene.focus();
    // Rules out both a failed lookup (-1) and the root (0), which could not show that a focus was
    // kept.
    ASSERT_GT(old, 0);
    focusChanges = 0;

    const ScanTree moved = town(true, true);
    scene.setCity(cityOf(moved), false);
    EXPECT_EQ(scene.focus(), districtOf(scene, moved, "c"));
    EXPECT_NE(scene.focus(), old) << "the folder moved to another index";
    EXPECT_EQ(focusChanges, 1);

    // In the next tree c is a file and has no district, so the focus falls back to index 0 without
    // moving the camera.
    const OrbitCamera pose = scene.camera;
    scene.setCity(cityOf(town(false, true)), false);
    EXPECT_EQ(scene.focus(), 0);
    EXPECT_EQ(scene.camera, pose) << "the camera keeps its pose until the next framing";
}

TEST_F(Scene, PicksOneLevelDownAtATimeAndIgnoresTheFocusedDistrictsOwnBlocks) {
    const ScanTree tree = town();
    // Nothing here calls step, so the camera has to jump to each new framing for the next pick to
    // use it.
    scene.setReduceMotion(true);
    scene.setCity(cityOf(tree), false);
    scene.setMap(true); // from straight above the roof of a building is in front of everything else
    const NodeID big = RulesTreeFixture::find(tree, "a/b/big");
    // Worked out again before each pick, because a change of focus reframes the camera and moves
    // the roof on screen.
    auto roofOfBig = [&] {
        for (const CityBlock& block : scene.city().blocks)
            if (block.node == big)
                return scene.camera
                    .project({float(block.rect.x + block.rect.width / 2), block.base + block.height,
                              float(block.rect.z + block.rect.depth / 2)},
                             scene.aspect)
                    .value();
        return Vec2{-1, -1};
    };
    const std::int64_t a = districtOf(scene, tree, "a");
    const std::int64_t b = districtOf(scene, tree, "a/b");
    // The hit block belongs to b, two levels below the focused root, so the pick climbs to the
    // ancestor just under the focus. The next pick starts from a and reaches b.
    EXPECT_EQ(scene.pick(roofOfBig()), a) << "two levels down focuses the intermediate district";
    EXPECT_EQ(scene.focus(), a);
    EXPECT_EQ(scene.pick(roofOfBig()), b);
    EXPECT_EQ(scene.pick(roofOfBig()), std::nullopt) << "a building of the focused district";
    EXPECT_EQ(scene.focus(), b);
    EXPECT_EQ(scene.pick({0.5f, -3}), std::nullopt) << "nothing hit";

    scene.focusParent();
    EXPECT_EQ(scene.focus(), a);
    scene.focusParent();
    scene.focusParent();
    EXPECT_EQ(scene.focus(), 0) << "the root has no parent";
}

TEST_F(Scene, ClampsOrbitAndZoom) {
    scene.setCity(cityOf(town()), false);
    const float yaw = scene.camera.goal.yaw;
    wakes = 0;
    scene.orbit({100, 1000});
    // A drag of 100 turns the yaw by 0.6, or 0.006 per unit. The pitch would go much further but
    // stops at 1.553, just short of straight down (about 1.571).
    EXPECT_FLOAT_EQ(scene.camera.goal.yaw, yaw - 0.6f);
    EXPECT_FLOAT_EQ(scene.camera.goal.pitch, 1.553f);
    scene.orbit({0, -1000});
    EXPECT_FLOAT_EQ(scene.camera.goal.pitch, 0.18f);
    scene.zoom(-100000);
    EXPECT_FLOAT_EQ(scene.camera.goal.distance, scene.maximumDistance);
    scene.zoom(100000);
    EXPECT_FLOAT_EQ(scene.camera.goal.distance, 4);
    const float before = 100;
    // Set by hand because the distance sits at its lower bound of 4, where zooming in further
    // would show nothing. An amount of 100 then scales by exp(-1), from 100 to about 36.8.
    scene.camera.goal.distance = before;
    scene.zoom(100);
    EXPECT_NEAR(scene.camera.goal.distance, before * std::exp(-1.0f), 1e-3);
    // Two orbits and three zooms each wake the scene once, even those that end at a bound.
    EXPECT_EQ(wakes, 5);
}

City twoDistricts(double childDepth) {
    City city;
    city.extent = {0, 0, 160, 100};
    city.districts = {
        {.rect = city.extent, .node = NodeID{1}, .top = 0.12f},
        {.rect = {0, 0, 10, childDepth}, .node = NodeID{2}, .depth = 1, .parent = 0, .top = 0.24f}};
    city.blocks = {{.rect = city.extent,
                    .base = 0,
                    .height = 0.12f,
                    .district = 0,
                    .node = NodeID{1},
                    .kind = CityBlock::Kind::plinth},
                   {.rect = city.districts[1].rect,
                    .base = 0.12f,
                    .height = 0.12f,
                    .district = 1,
                    .node = NodeID{2},
                    .kind = CityBlock::Kind::plinth}};
    return city;
}

TEST_F(Scene, AllowsZoomingOutToOnePointSixTimesTheLastFraming) {
    EXPECT_EQ(scene.maximumDistance, 1000) << "before any framing";
    // The depth is worked back from the wanted distance: 20 * 0.32032752 / 0.5 is about 12.81, and
    // framing a district that deep gives 20. The zoom limit follows as 20 * 1.6 = 32.
    scene.setCity(twoDistricts(20 * 0.32032752 / 0.5), false);
    scene.focusDistrict(1);
    EXPECT_NEAR(scene.camera.goal.distance, 20, 1e-3);
    EXPECT_NEAR(scene.maximumDistance, 32, 1e-3);
    EXPECT_NE(scene.camera.current, scene.camera.goal) << "a focus change animates";

    const int changes = focusChanges;
    wakes = 0;
    scene.focusDistrict(1);
    EXPECT_EQ(focusChanges, changes) << "the same index notifies nobody";
    EXPECT_EQ(wakes, 1) << "but reframes";
    // With two districts, 2 is one past the end. Both bad indexes leave the focus alone and wake
    // nobody.
    scene.focusDistrict(2);
    scene.focusDistrict(-1);
    EXPECT_EQ(scene.focus(), 1);
    EXPECT_EQ(wakes, 1);
}

TEST_F(Scene, StoresALeadingInsetThatIsNegativeOrNotANumberAsZero) {
    scene.setCity(cityOf(town()), false);
    scene.viewWidth = 1000;
    struct Case {
        const char* name;
        double inset;
        float stored;
        float shift;
    };
    // The shift is half the covered share of the view: 200 / 1000 / 2 = 0.1. An inset of 600 would
    // give 0.3 but is held at 0.2, while the stored inset stays 600.
    const Case cases[] = {
        {.name = "a card", .inset = 200, .stored = 200, .shift = 0.1f},
        {.name = "negative", .inset = -5, .stored = 0, .shift = 0},
        {.name = "half the view or more", .inset = 600, .stored = 600, .shift = 0.2f},
        {.name = "not a number", .inset = std::numeric_limits<double>::quiet_NaN(), .stored = 0, .shift = 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene.setLeadingInset(c.inset);
        EXPECT_EQ(scene.leadingInset, c.stored);
        EXPECT_FLOAT_EQ(scene.camera.shift, c.shift);
        EXPECT_EQ(scene.camera.current, scene.camera.goal) << "the whole city is refitted at once";
    }
    scene.setLeadingInset(200);
    wakes = 0;
    scene.setLeadingInset(200);
    EXPECT_EQ(wakes, 0) << "the same value twice does nothing";
}

TEST_F(Scene, LabelsTheLargestVisibleDistrictsUpToTheLimit) {
    const ScanTree tree = town();
    scene.setCity(cityOf(tree), false);
    ASSERT_FALSE(scene.labels().empty());
    // a covers more than 35 % of the root, so its child b stands in for it.
    std::vector<std::int64_t> ids;
    for (const CityLabel& label : scene.labels())
        ids.push_back(label.id);
    // The tree totals 105, so a has 67 % and gives way to b. At 48 % b is over the threshold too,
    // but it has no district below it and keeps its label ahead of c.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{districtOf(scene, tree, "a/b"), districtOf(scene, tree, "c")}));

    scene.setLabelLimit(1);
    scene.updateShift();
    EXPECT_EQ(scene.labels().size(), 1u);
    scene.setLabelLimit(0);
    scene.updateShift();
    EXPECT_TRUE(scene.labels().empty());

    // Every candidate off screen: the camera looks far away from the city.
    scene.setLabelLimit(10);
    scene.camera.current.target = scene.camera.goal.target = {5000, 0, 5000};
    // The target moved in both poses, so this extra unit of distance is what leaves the camera
    // unsettled and makes step return true, even with no time passed.
    scene.camera.goal.distance += 1;
    EXPECT_TRUE(scene.step(0, clock));
    EXPECT_TRUE(scene.labels().empty());
    const int changes = labelChanges;
    scene.step(0, clock);
    EXPECT_EQ(labelChanges, changes) << "an unchanged list notifies nobody";
}

TEST_F(Scene, KeepsDrawingForTheWholeGrowWaveUnlessMotionIsReduced) {
    scene.setCity(cityOf(town()), true);
    ASSERT_EQ(scene.waveStart, std::optional<double>(clock));
    EXPECT_TRUE(scene.step(0, clock + 2.59));
    // The wave lasts about 2.6 seconds from waveStart. With a time step of 0 nothing else is
    // moving, so the result of step depends on the wave alone.
    EXPECT_FALSE(scene.step(0, clock + 2.61));

    const double started = *scene.waveStart;
    // Moves the clock on so that a restarted wave would show a different start time.
    clock += 10;
    scene.setReduceMotion(true);
    scene.setCity(cityOf(town()), true);
    EXPECT_EQ(scene.waveStart, std::optional<double>(started));
}

TEST_F(Scene, EasesHighlightAndHeightsAndJumpsTheCameraWithReducedMotion) {
    scene.setCity(cityOf(town()), false);
    scene.setReduceMotion(true);
    scene.setMap(true);
    EXPECT_TRUE(scene.isMap());
    EXPECT_FLOAT_EQ(scene.camera.current.pitch, 1.553f);
    EXPECT_FLOAT_EQ(scene.camera.current.yaw, 0);
    EXPECT_TRUE(scene.step(0.1f, clock)) << "the heights still ease";
    // The scale eases from 1 towards 0.03, a span of 0.97, at 6 per second: after 0.1 seconds it
    // is about 0.56.
    EXPECT_NEAR(scene.heightScale, 1 - 0.97f * (1 - std::exp(-0.6f)), 1e-5);
    // Ten seconds of steps let the heights settle, after which step reports that nothing is left
    // to draw.
    for (int i = 0; i < 100; ++i)
        scene.step(0.1f, clock);
    EXPECT_FALSE(scene.step(0.1f, clock));
    EXPECT_NEAR(scene.heightScale, 0.03f, 0.001f);
}

TEST_F(Scene, ProjectsADistrictOnlyWhenItsGroundCentreIsOnScreen) {
    const ScanTree tree = town();
    scene.setCity(cityOf(tree), false);
    const auto c = scene.projectDistrict(districtOf(scene, tree, "c"));
    ASSERT_TRUE(c.has_value());
    // The pair holds the ground point first and the top second, and screen y grows downwards, so
    // the higher point has the smaller y.
    EXPECT_LT(c->second.y, c->first.y) << "the top stands above the ground";
    EXPECT_FALSE(scene.projectDistrict(-1).has_value());
    EXPECT_FALSE(scene.projectDistrict(scene.districtCount()).has_value());
}

} // namespace
} // namespace kelvarin
