/*
 * Checks the camera's easing, projection, picking rays and fitting, then the city's box picking
 * and district anchors. The camera holds two poses: fitting writes the goal, stepping eases the
 * current pose toward it, and projecting reads the current one, so a fit shows only after steps or
 * a jump. Expected numbers build on the default pose: target (80, 0, 50), distance 150, yaw -0.62
 * and pitch 0.46. Projected points run from 0 to 1 with y downward, whereas rays take device
 * coordinates from -1 to 1 with y upward.
 */
#include "Visualization/OrbitCamera.h"
#include "Visualization/City.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvarin {
namespace {

TEST(OrbitCamera, StepClosesAboutFortyTwoPercentOfEveryGapInATenthOfASecond) {
    struct Case {
        const char* name;
        float dt;
        float fraction;
    };
    // The gap shrinks by exp(-5.5 * dt), so 0.1 s closes 1 - exp(-0.55), about 0.423 of it, and 0
    // s closes none.
    const Case cases[] = {{.name = "dt 0", .dt = 0, .fraction = 0},
                          {.name = "dt 0.1", .dt = 0.1f, .fraction = 1 - std::exp(-0.55f)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrbitCamera camera;
        // Gaps picked for easy sums: +10 in x, -10 in z, -100 in distance and +1 in each angle.
        // After 0.1 s, x is about 84.23 and distance about 107.7.
        camera.goal = {.target = {90, 0, 40}, .distance = 50, .yaw = 0.38f, .pitch = 1.46f};
        // True even for dt 0: the result tells whether a gap is left, not whether this call moved
        // anything.
        EXPECT_TRUE(camera.step(c.dt)) << "the gaps are far above the thresholds";
        EXPECT_NEAR(camera.current.target.x, 80 + 10 * c.fraction, 1e-4);
        EXPECT_NEAR(camera.current.target.z, 50 - 10 * c.fraction, 1e-4);
        EXPECT_NEAR(camera.current.distance, 150 - 100 * c.fraction, 1e-3);
        EXPECT_NEAR(camera.current.yaw, -0.62f + c.fraction, 1e-5);
        EXPECT_NEAR(camera.current.pitch, 0.46f + c.fraction, 1e-5);
    }
    EXPECT_NEAR(1 - std::exp(-0.55), 0.423, 0.001);
}

TEST(OrbitCamera, SettlesWithinTheThresholdsWithoutSnapping) {
    struct Case {
        const char* name;
        OrbitCamera::Pose goal;
        bool moving;
    };
    const OrbitCamera::Pose start;
    // Fields left out of a goal keep their defaults, so each moving case has a single gap over its
    // threshold. The pairs bracket the limits: 0.005 and 0.02 for the target, 0.009 and 0.02 for
    // the distance, 0.0004 and 0.001 for the angles.
    const Case cases[] = {
        {.name = "all gaps within",
         .goal = {.target = {80.005f, 0, 50}, .distance = 150.009f, .yaw = -0.6204f, .pitch = 0.4604f},
         .moving = false},
        {.name = "target gap", .goal = {.target = {80.02f, 0, 50}}, .moving = true},
        {.name = "distance gap", .goal = {.distance = 150.02f}, .moving = true},
        {.name = "yaw gap", .goal = {.yaw = -0.619f}, .moving = true},
        {.name = "pitch gap", .goal = {.pitch = 0.461f}, .moving = true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrbitCamera camera;
        camera.goal = c.goal;
        // A zero dt closes nothing, so the answer depends on the thresholds alone.
        EXPECT_EQ(camera.step(0), c.moving);
        EXPECT_EQ(camera.current, start) << "dt 0 leaves the pose";
    }
}

TEST(OrbitCamera, ProjectsTheTargetToTheCentreAndNothingBehindTheEye) {
    OrbitCamera camera;
    const auto centre = camera.project(camera.current.target, 1.6f);
    ASSERT_TRUE(centre.has_value());
    EXPECT_NEAR(centre->x, 0.5f, 1e-5);
    EXPECT_NEAR(centre->y, 0.5f, 1e-5);
    const Vec3 eye = camera.eye();
    // Half the viewing distance further back than the eye. Dividing by its negative w would mirror
    // such a point onto the screen, so project has to return nothing.
    const Vec3 behind = eye + (eye - camera.current.target) * 0.5f;
    EXPECT_FALSE(camera.project(behind, 1.6f).has_value());
    // Up in the world is up on the screen.
    const auto above = camera.project(camera.current.target + Vec3{0, 10, 0}, 1.6f);
    ASSERT_TRUE(above.has_value());
    EXPECT_LT(above->y, 0.5f);
}

TEST(OrbitCamera, AShiftOfOneFifthMovesTheDeviceXByFourTenths) {
    OrbitCamera camera;
    // Away from the target, so the shift is shown to hold off centre too.
    const Vec3 point{100, 3, 20};
    const Vec4 plain = camera.viewProjection(1.6f) * Vec4{point.x, point.y, point.z, 1};
    camera.shift = 0.2f;
    const Vec4 shifted = camera.viewProjection(1.6f) * Vec4{point.x, point.y, point.z, 1};
    // The shift is a share of the window's width, and device x spans 2 units from -1 to 1, so 0.2
    // becomes 0.4. Only after the division by w is the offset the same at any depth.
    EXPECT_NEAR(shifted.x / shifted.w - plain.x / plain.w, 0.4f, 1e-5);
    EXPECT_FLOAT_EQ(shifted.y / shifted.w, plain.y / plain.w);
}

TEST(OrbitCamera, MapsDepthFromZeroAtTheNearPlaneToOneAtTheFar) {
    OrbitCamera camera;
    camera.current = {.target = {0, 0, 0}, .distance = 100, .yaw = 0, .pitch = 0};
    const Mat4 matrix = camera.viewProjection(1);
    // The eye sits at z 100 looking toward -z; near 1, far 1000.
    const Vec4 nearPoint = matrix * Vec4{0, 0, 99, 1};
    const Vec4 farPoint = matrix * Vec4{0, 0, -900, 1};
    // Depth runs from 0 to 1 here, not from -1 to 1 as in OpenGL's default clip space.
    EXPECT_NEAR(nearPoint.z / nearPoint.w, 0, 1e-5);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1, 1e-4);
}

TEST(OrbitCamera, TheRayThroughAProjectedPointPassesThroughIt) {
    OrbitCamera camera;
    const Vec3 point{120, 2, 30};
    const auto p = camera.project(point, 1.6f);
    ASSERT_TRUE(p.has_value());
    // Turns window coordinates into device ones and flips y: (0.25, 0.25) would become (-0.5,
    // 0.5).
    const auto ray = camera.ray({2 * p->x - 1, 1 - 2 * p->y}, 1.6f);
    EXPECT_NEAR(ray.direction.length(), 1, 1e-5);
    const Vec3 toPoint = normalize(point - ray.origin);
    // Both vectors have unit length, so the dot product is the cosine of the angle between them; 1
    // means the point lies on the ray and in front of its origin.
    EXPECT_NEAR(dot(toPoint, ray.direction), 1, 1e-5);
}

TEST(OrbitCamera, FitUsesAnAspectOfAtLeastATenthAndADistanceOfAtLeastFour) {
    struct Case {
        const char* name;
        GroundRect rect;
        float aspect;
        float distance;
    };
    // The larger of depth and width / aspect sets the distance. Aspects 0 and 0.05 are both raised
    // to 0.1, so a width of 1 counts as 10 and gives about 15.61. In the third case 40 / 1.6 = 25
    // loses to the depth of 60, giving about 93.65. A rectangle of no size would give 0 and is
    // held at 4.
    const Case cases[] = {
        {.name = "aspect 0", .rect = {0, 0, 1, 0}, .aspect = 0, .distance = 0.5f * 10 / 0.32032752f},
        {.name = "aspect 0.05", .rect = {0, 0, 1, 0}, .aspect = 0.05f, .distance = 0.5f * 10 / 0.32032752f},
        {.name = "depth wins", .rect = {10, 20, 40, 60}, .aspect = 1.6f, .distance = 0.5f * 60 / 0.32032752f},
        {.name = "zero size", .rect = {5, 5, 0, 0}, .aspect = 1.6f, .distance = 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrbitCamera camera;
        camera.goal.yaw = 2;
        camera.fit(c.rect, c.aspect, 0.5f);
        EXPECT_NEAR(camera.goal.distance, c.distance, 1e-3);
        // The centre on the ground: for the third case x is 10 + 40 / 2 = 30 and z is 20 + 60 / 2
        // = 50.
        EXPECT_EQ(camera.goal.target,
                  (Vec3{float(c.rect.x + c.rect.width / 2), 0, float(c.rect.z + c.rect.depth / 2)}));
        EXPECT_EQ(camera.goal.yaw, 2) << "angles stay";
    }
}

TEST(OrbitCamera, FitInWindowFindsTheSmallestDistanceBetweenFourAnd5000) {
    struct Case {
        const char* name;
        GroundRect rect;
        float left, right;
        float low, high;
    };
    // The first two cases pin the ends of the range. With left 0.9 and right 0.1 no point can be
    // inside, so the result is the upper limit, 5000. The whole city gets only a broad range,
    // since its corners are checked below.
    const Case cases[] = {
        {.name = "a tiny rectangle fits at 4",
         .rect = {80, 50, 0.01, 0.01},
         .left = 0.03f,
         .right = 0.97f,
         .low = 4,
         .high = 4.001f},
        {.name = "an empty window never fits",
         .rect = {0, 0, 160, 100},
         .left = 0.9f,
         .right = 0.1f,
         .low = 5000,
         .high = 5000},
        {.name = "the whole city",
         .rect = {0, 0, 160, 100},
         .left = 0.03f,
         .right = 0.97f,
         .low = 100,
         .high = 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OrbitCamera camera;
        camera.fitInWindow(c.rect, 1.6f, c.left, c.right, 0.1f, 0.88f);
        EXPECT_GE(camera.goal.distance, c.low);
        EXPECT_LE(camera.goal.distance, c.high);
    }
    // At the distance found every corner lies inside the window.
    OrbitCamera camera;
    camera.fitInWindow({0, 0, 160, 100}, 1.6f, 0.03f, 0.97f, 0.1f, 0.88f);
    // The fit is written to the goal while project reads the current pose; without the jump the
    // corners would be measured from the starting pose.
    camera.jump();
    for (const Vec3 corner : {Vec3{0, 0, 0}, Vec3{160, 0, 0}, Vec3{0, 0, 100}, Vec3{160, 0, 100}}) {
        const auto p = camera.project(corner, 1.6f);
        ASSERT_TRUE(p.has_value());
        EXPECT_GE(p->x, 0.03f - 1e-4);
        EXPECT_LE(p->x, 0.97f + 1e-4);
        EXPECT_GE(p->y, 0.1f - 1e-4);
        EXPECT_LE(p->y, 0.88f + 1e-4);
    }
}

// A city with nothing but blocks, which is all that picking needs here.
City boxes(std::vector<CityBlock> blocks) {
    City city;
    city.blocks = std::move(blocks);
    return city;
}

TEST(HitBlock, FindsTheNearestBoxAndTheEarlierOnATie) {
    const CityBlock low{.rect = {0, 0, 2, 2}, .base = 0, .height = 1, .kind = CityBlock::Kind::building};
    const CityBlock tall{.rect = {0, 0, 2, 2}, .base = 0, .height = 10, .kind = CityBlock::Kind::building};
    const CityBlock plinth{
        .rect = {-10, -10, 30, 30}, .base = 0, .height = 0.12f, .kind = CityBlock::Kind::plinth};
    const Vec3 down{0, -1, 0};
    struct Case {
        const char* name;
        std::vector<CityBlock> blocks;
        Vec3 origin;
        Vec3 direction;
        float heightScale;
        std::optional<std::int64_t> hit;
    };
    // A hit is an index into blocks. Looking down from y 50, the tall roof is 40 away, the low one
    // 49 and the plinth 49.88, so index 2 wins. A height scale of 0 puts both roofs at y 0, and
    // the tie goes to index 0. From inside the low box the ray at y 0.5 passes above the plinth's
    // top at 0.12.
    const Case cases[] = {
        {.name = "no blocks",
         .blocks = {},
         .origin = {1, 50, 1},
         .direction = down,
         .heightScale = 1,
         .hit = {}},
        {.name = "the taller roof first",
         .blocks = {plinth, low, tall},
         .origin = {1, 50, 1},
         .direction = down,
         .heightScale = 1,
         .hit = 2},
        {.name = "flattened, the earlier of equal roofs",
         .blocks = {low, tall},
         .origin = {1, 50, 1},
         .direction = down,
         .heightScale = 0.0f,
         .hit = 0},
        {.name = "from inside a box",
         .blocks = {low, plinth},
         .origin = {1, 0.5f, 1},
         .direction = {1, 0, 0},
         .heightScale = 1,
         .hit = 0},
        {.name = "pointing away",
         .blocks = {low},
         .origin = {1, 5, 1},
         .direction = {0, 1, 0},
         .heightScale = 1,
         .hit = {}},
        {.name = "missing beside it",
         .blocks = {low},
         .origin = {5, 5, 5},
         .direction = down,
         .heightScale = 1,
         .hit = {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(boxes(c.blocks).hitBlock(c.origin, c.direction, c.heightScale), c.hit);
    }
}

TEST(CityAnchor, IsTheCentreOfTheDistrictAtItsTop) {
    City city;
    city.districts.push_back({.rect = {10, 20, 30, 40}, .top = 0.24f});
    // Half the size is added to the corner: x is 10 + 30 / 2 = 25 and z is 20 + 40 / 2 = 40, while
    // y is the district's top.
    EXPECT_EQ(city.anchor(0), (Vec3{25, 0.24f, 40}));
}

} // namespace
} // namespace kelvarin
