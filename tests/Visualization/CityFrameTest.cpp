/*
 * Checks the numbers CityFrame derives from a city: instance records, mark values and uniforms,
 * together with the conversion from sRGB to linear colour and the frame clock. The cities are
 * written by hand through blocks(), without a scan tree or a layout, so each expected number can
 * be worked out from the rectangles in the test. The conversion comes first because the colour
 * checks further down use linearChannel for their expected values. The clock is the one object
 * here that keeps state between calls, so its checks depend on their order.
 */
#include "Visualization/CityFrame.h"
#include "DesignSystem/Palette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvarin {
namespace {

TEST(LinearColor, UndoesTheSrgbTransferPerChannel) {
    struct Case {
        double srgb;
        double linear;
    };
    // The curve changes at 0.04045: up to there the value is divided by 12.92, above it the result
    // is ((c + 0.055) / 1.055)^2.4, so 0.5 gives 0.21404. The cases take both ends, the join and a
    // point on the power part.
    for (const Case c : {Case{0, 0}, Case{0.04045, 0.04045 / 12.92}, Case{0.5, 0.21404114}, Case{1, 1}}) {
        SCOPED_TRACE(c.srgb);
        EXPECT_NEAR(linearChannel(c.srgb), c.linear, 1e-7);
    }
    const RGB clear = linear(RGB::fromHex(0x1B1C1C));
    // 0x1B is 27 / 255 = 0.1059, about 0.01096 once linear, and 0.35 of that is 0.00384. The clear
    // colour's green, 0x1C, goes the same way to 0.00406; dimming before the conversion would give
    // about 0.0030.
    EXPECT_NEAR(clear.red * 0.35, 0.00384, 0.00001);
    EXPECT_NEAR(CityFrame::clearColor().y, 0.00406, 0.00001);
}

City blocks(std::vector<CityBlock> list) {
    City city;
    city.extent = {0, 0, 160, 100};
    // A block's district and a scene's focus are indices into this list. District 1 lies inside
    // district 0, one step of 0.12 higher.
    city.districts = {{.rect = city.extent, .node = NodeID{1}, .top = 0.12f},
                      {.rect = {10, 10, 20, 20}, .node = NodeID{2}, .depth = 1, .parent = 0, .top = 0.24f}};
    city.blocks = std::move(list);
    return city;
}

TEST(CityInstances, ShadeBuildingsByPositionAndLaneTheKindAndAppearTime) {
    const CityCategory media = CityCategory::of(DataCategory::media);
    const City city = blocks({
        {.rect = {10, 10, 20, 20},
         .base = 0.12f,
         .height = 0.12f,
         .category = media,
         .district = 1,
         .kind = CityBlock::Kind::plinth},
        {.rect = {79, 49, 2, 2}, .base = 0.12f, .height = 5, .category = media, .district = 0},
        {.rect = {0, 0, 2, 2},
         .base = 0.12f,
         .height = 5,
         .category = {CityCategory::Kind::skipped},
         .district = 0},
    });
    const auto out = CityFrame::instances(city);
    ASSERT_EQ(out.size(), 3u);
    const Vec3 mediaColor = CityFrame::linearColor(media);
    EXPECT_NEAR(mediaColor.x, linearChannel(0xC9 / 255.0), 1e-6);
    EXPECT_EQ(out[0].color, (Vec4{mediaColor.x, mediaColor.y, mediaColor.z, 1})) << "plinths are not shaded";
    // A building has 0 here, so the added 1 keeps a plinth of the root, at depth 0, apart from a
    // building.
    EXPECT_EQ(out[0].extra.w, 2) << "1 + the depth of its district";
    EXPECT_EQ(out[0].box, (Vec4{10, 10, 20, 20}));
    // Centre (80, 50): h = 80 x 97 + 50 x 31 = 9310; 9310 mod 17 = 11.
    const float shade = 11.0f / 17 * 0.3f + 0.8f;
    EXPECT_NEAR(out[1].color.x, mediaColor.x * shade, 1e-6);
    EXPECT_EQ(out[1].extra.w, 0);
    EXPECT_NEAR(out[1].extra.z, 0, 1e-6) << "the centre appears first";
    // Half the diagonal, 94.34, is the distance from the centre to a corner, so the appear time
    // runs from 0 to 1.8. Here it is 92.96 / 94.34 x 1.8 = 1.774.
    const float radius = std::sqrt(160.0f * 160 + 100 * 100) / 2;
    EXPECT_NEAR(out[2].extra.z, std::hypot(79.0f, 49.0f) / radius * 1.8f, 1e-5);
    // Centre (1, 1): h = 128, 128 mod 17 = 9.
    EXPECT_NEAR(out[2].color.y,
                CityFrame::linearColor({CityCategory::Kind::skipped}).y * (9.0f / 17 * 0.3f + 0.8f), 1e-6);
}

TEST(CityMarksBuffer, GivesZerosWhenTheCountDoesNotMatch) {
    EXPECT_EQ(CityFrame::marks({1, 2, 3}, 3), (std::vector<float>{1, 2, 3}));
    // A wrong count drops the marks but keeps the length: three zeros, not the two marks with a
    // zero behind them.
    EXPECT_EQ(CityFrame::marks({1, 2}, 3), (std::vector<float>{0, 0, 0}));
    EXPECT_TRUE(CityFrame::marks({}, 0).empty());
}

TEST(CityUniforms, FillTheRecordFromTheScene) {
    const City city = blocks({});
    struct Case {
        const char* name;
        std::int64_t focus;
        std::optional<double> waveStart;
        Vec4 focusRect;
        float depth;
        float since;
    };
    const Case cases[] = {
        {.name = "no wave, the root", .focus = 0, .focusRect = {0, 0, 160, 100}, .depth = 0, .since = 100},
        {.name = "a wave, a district",
         .focus = 1,
         .waveStart = 9.5,
         .focusRect = {10, 10, 30, 30},
         .depth = 1,
         .since = 0.5f},
        {.name = "a focus out of range", .focus = 7, .focusRect = {0, 0, 160, 100}, .depth = 0, .since = 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CityUniforms u = CityFrame::uniforms(
            {.city = &city, .focus = c.focus, .waveStart = c.waveStart, .tallest = 10, .now = 10});
        // The focus goes out as two corners, unlike an instance's box: district 1 at (10, 10) with
        // sides of 20 ends at (30, 30).
        EXPECT_EQ(u.focus, c.focusRect);
        EXPECT_EQ(u.background.w, c.depth);
        // With a wave this is now less its start, 10 - 9.5 = 0.5; without one the record holds
        // 100.
        EXPECT_FLOAT_EQ(u.params.x, c.since);
        EXPECT_FLOAT_EQ(u.params.z, 0.22f / 150);
        EXPECT_FLOAT_EQ(u.params.w, 0.6f);
        EXPECT_EQ(u.sheet, (Vec4{0, 100, 7, 0}));
    }
    const CityUniforms swept = CityFrame::uniforms({.city = &city,
                                                    .markStrength = 0.5f,
                                                    .markTint = CityMarkTint::of(PaletteCategory::system),
                                                    .sweep = {.target = 0.5f, .shown = 0.5f, .presence = 1},
                                                    .tallest = 1,
                                                    .now = 3});
    EXPECT_EQ(swept.sweep, (Vec4{80, 1, 0, 160}));
    // The floor is 4.8 here. The height of 7 for a tallest of 10 above lies over it, so there the
    // floor does not show.
    EXPECT_EQ(swept.sheet.z, 160 * 0.03f) << "a low city still gets a sheet 3 % of its width high";
    EXPECT_NEAR(swept.marking.y, linearChannel(0x90 / 255.0), 1e-6);
    EXPECT_EQ(swept.marking.x, 0.5f);
    EXPECT_NEAR(swept.sweepColor.y, linearChannel(0xF2 / 255.0), 1e-6);
    const CityUniforms white = CityFrame::uniforms({.city = &city});
    EXPECT_EQ(white.marking, (Vec4{0, 1, 1, 1}));
}

TEST(CityFrameClock, CapsTheIntervalAndStartsSmallAfterAWake) {
    CityFrameClock clock;
    clock.wake(100);
    EXPECT_FLOAT_EQ(clock.interval(100.016), 0.016f);
    EXPECT_FLOAT_EQ(clock.interval(102), 0.1f) << "a long frame counts as a tenth of a second";
    clock.wake(500);
    EXPECT_NEAR(clock.interval(500.001), 0.001f, 1e-6) << "not the length of the pause";
    // The time asked for lies before the last one, 500.001, so the plain difference would be
    // -0.001.
    EXPECT_EQ(clock.interval(500.0), 0) << "time never runs backward";
}

} // namespace
} // namespace kelvarin
