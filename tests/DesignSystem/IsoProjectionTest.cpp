#include "DesignSystem/IsoProjection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvarin {
namespace {

constexpr double eps = 1e-9;

void expectNear(const Point& a, const Point& b) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

TEST(IsoProjection, PointMapsCenterToAnchorAndLiftsByScaledHeight) {
    const IsoProjection p{.center = {5, 7}, .cell = 10, .anchor = {100, 50}, .scale = 2, .offset = {3, 4}};
    expectNear(p.point(5, 7, 0), {3 + 2 * 100, 4 + 2 * 50});
    expectNear(p.point(5, 7, 12), {3 + 2 * 100, 4 + 2 * 50 - 2 * 12});
    // One ground unit along x: u = 1, v = 0, so right by cell × 0.866 and down by cell × 0.5.
    expectNear(p.point(6, 7, 0), {3 + 2 * (100 + 8.66), 4 + 2 * (50 + 5)});
}

TEST(IsoProjection, UnrotatedBoxShowsTwoSidesAndTop) {
    const IsoProjection p{.cell = 10};
    const auto faces = p.box(0, 0, 2, 3, 0, 5);
    ASSERT_EQ(faces.size(), 3u);
    EXPECT_FALSE(faces[0].isTop);
    EXPECT_EQ(faces[0].shade, 0.62); // the x1 side
    expectNear(faces[0].points[0], p.point(2, 0, 0));
    expectNear(faces[0].points[2], p.point(2, 3, 5));
    EXPECT_EQ(faces[1].shade, 0.42); // the z1 side
    expectNear(faces[1].points[0], p.point(2, 3, 0));
    EXPECT_TRUE(faces[2].isTop);
    EXPECT_EQ(faces[2].shade, 1.0);
    expectNear(faces[2].points[0], p.point(0, 0, 5));
}

TEST(IsoProjection, ZeroFootprintGivesOnlyTheTop) {
    const auto faces = IsoProjection{}.box(1, 1, 1, 1, 0, 4);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_TRUE(faces[0].isTop);
}

TEST(IsoProjection, EdgeOnSidesAreLeftOutAndTiesTakeTheDarkShade) {
    // Turned by 45 degrees (unnormalised, so the sums are exact): the x1 and x0 sides are seen
    // edge-on (nu + nv = 0), the z1 side has nu = nv.
    const IsoProjection p{.ca = 1, .sa = -1};
    const auto faces = p.box(-1, -1, 1, 1, 0, 1);
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[0].shade, 0.42);
    expectNear(faces[0].points[0], p.point(1, 1, 0));
    EXPECT_TRUE(faces[1].isTop);
}

TEST(MixResolved, InterpolatesAndExtrapolatesOpaque) {
    const ResolvedColor a{0.2f, 0.4f, 0.6f, 0.5f}, b{0.4f, 0.2f, 1.0f, 0.1f};
    EXPECT_EQ(mixResolved(a, b, 0), (ResolvedColor{0.2f, 0.4f, 0.6f, 1}));
    EXPECT_EQ(mixResolved(a, b, 1), (ResolvedColor{0.4f, 0.2f, 1.0f, 1}));
    const auto twice = mixResolved(a, b, 2);
    EXPECT_FLOAT_EQ(twice.red, 2 * 0.4f - 0.2f);
    EXPECT_FLOAT_EQ(twice.green, 0.0f);
    EXPECT_FLOAT_EQ(twice.blue, 1.4f);
    EXPECT_EQ(twice.opacity, 1);
}

} // namespace
} // namespace kelvarin
