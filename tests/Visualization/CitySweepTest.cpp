/*
 * Drives the sweep and the scene by hand, with times and step lengths passed in as plain numbers,
 * so no case waits on a real clock. An update takes the scan's progress, or nothing once it has
 * ended, and a step then eases the sheet and reports whether more frames are needed. The uniform
 * packs the result for drawing as slice position, presence, flash and span. The last two tests
 * cover how the scene gates the sweep and how raw pointer input becomes scene units.
 */
#include "Visualization/CitySweep.h"
#include "Visualization/CityInput.h"
#include "Visualization/CityScene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvarin {
namespace {

TEST(CitySweep, ClampsProgressAndStartsAHiddenSheetWhereTheScanIs) {
    struct Case {
        double progress;
        float stored;
    };
    for (const Case c : {Case{1.2, 1}, Case{-0.1, 0}, Case{0.4, 0.4f}}) {
        SCOPED_TRACE(c.progress);
        CitySweep sweep;
        sweep.update(c.progress, false, 0);
        EXPECT_EQ(sweep.target, std::optional<float>(c.stored));
        EXPECT_EQ(sweep.shown, c.stored);
    }
    // A sheet still on screen keeps its place and eases toward the new progress.
    CitySweep fading{.target = {}, .shown = 0.7f, .presence = 0.5f};
    // With presence 0.5 the old sheet is still visible, so only the target moves to 0.2; jumping
    // shown from 0.7 would be seen.
    fading.update(0.2, false, 0);
    EXPECT_EQ(fading.shown, 0.7f);
    EXPECT_EQ(fading.target, std::optional<float>(0.2f));
}

TEST(CitySweep, FlashesOnlyASheetThatWasShown) {
    struct Case {
        const char* name;
        CitySweep sweep;
        bool finished;
        bool flashes;
    };
    // A target or enough presence counts as shown. The cut-off for presence lies between 0.01 and
    // 0.3.
    const Case cases[] = {
        {.name = "finished while scanning", .sweep = {.target = 0.5f}, .finished = true, .flashes = true},
        {.name = "finished while fading", .sweep = {.presence = 0.3f}, .finished = true, .flashes = true},
        {.name = "finished when idle", .sweep = {.presence = 0.01f}, .finished = true, .flashes = false},
        {.name = "stopped", .sweep = {.target = 0.5f}, .finished = false, .flashes = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CitySweep sweep = c.sweep;
        sweep.update(std::nullopt, c.finished, 7);
        EXPECT_EQ(sweep.flashStart.has_value(), c.flashes);
        // A flash lights the finished sheet, so shown jumps to 1; otherwise it stays where it was.
        EXPECT_EQ(sweep.shown, c.flashes ? 1 : c.sweep.shown);
        EXPECT_FALSE(sweep.target.has_value());
    }
}

TEST(CitySweep, FlashesFromOneThroughAQuarterToNothingAndKeepsSteppingMeanwhile) {
    CitySweep sweep{.presence = 0};
    sweep.flashStart = 10;
    struct Case {
        double now;
        float flash;
    };
    // The values follow (1 - t / 1.5) squared: at 10.75 half the time is gone, giving 0.25. A
    // clock reading before the start gives 0, not more than 1.
    for (const Case c : {Case{10, 1}, Case{10.75, 0.25f}, Case{11.5, 0}, Case{12, 0}, Case{9, 0}}) {
        SCOPED_TRACE(c.now);
        EXPECT_NEAR(sweep.uniform({0, 0, 160, 100}, c.now).z, c.flash, 1e-6);
    }
    EXPECT_TRUE(sweep.step(0.1f, 11.4)) << "the presence has settled, the flash still runs";
    EXPECT_FALSE(sweep.step(0.1f, 11.6));
    EXPECT_FALSE(sweep.flashStart.has_value());
}

TEST(CitySweep, GivesTheSliceAndAtLeastASpanOf0_001) {
    const CitySweep sweep{.target = 0.5f, .shown = 0.25f, .presence = 0.8f};
    // The slice comes from shown, not target: 10 + 0.25 * 160 = 50.
    EXPECT_EQ(sweep.uniform({10, 0, 160, 100}, 0), (Vec4{50, 0.8f, 0, 160}));
    EXPECT_EQ(sweep.uniform({10, 0, 0, 100}, 0).w, 0.001f);
}

TEST(CitySweep, EasesTowardTheTargetAndSettles) {
    CitySweep sweep;
    sweep.update(0.5, false, 0);
    // Presence is still 0 here, yet shown stays at 0.5: a sweep that already has a target is not
    // placed anew.
    sweep.update(0.9, false, 0);
    EXPECT_TRUE(sweep.step(0.1f, 0));
    // Shown closes its gap at 4 per second and presence at 5, so 0.1 s gives about 0.632 and
    // 0.393.
    EXPECT_NEAR(sweep.shown, 0.5f + 0.4f * (1 - std::exp(-0.4f)), 1e-6);
    EXPECT_NEAR(sweep.presence, 1 - std::exp(-0.5f), 1e-6);
    for (int i = 0; i < 200; ++i)
        sweep.step(0.1f, 0);
    EXPECT_FALSE(sweep.step(0.1f, 0));
    // Exact equality: easing has to land on its end value, or step would keep asking for frames.
    EXPECT_EQ(sweep.presence, 1);
    sweep.update(std::nullopt, false, 0);
    for (int i = 0; i < 200; ++i)
        sweep.step(0.1f, 0);
    EXPECT_EQ(sweep.presence, 0);
    EXPECT_FALSE(sweep.step(0.1f, 0));
}

TEST(CitySweep, TheSceneIgnoresTheSweepWithReducedMotion) {
    CityScene scene;
    scene.setClock([] { return 3.0; });
    int wakes = 0;
    scene.setWake([&] { ++wakes; });
    scene.setReduceMotion(true);
    scene.setSweep(0.5, false);
    scene.setSweep(std::nullopt, true);
    EXPECT_EQ(scene.sweep, CitySweep{});
    EXPECT_EQ(wakes, 0);
    scene.setReduceMotion(false);
    scene.setSweep(0.5, false);
    EXPECT_EQ(scene.sweep.target, std::optional<float>(0.5f));
    EXPECT_EQ(wakes, 1);

    // Turned on while a sheet crosses the city: the sheet goes at once instead of staying drawn.
    scene.sweep.presence = 0.8f;
    scene.setReduceMotion(true);
    EXPECT_EQ(scene.sweep, CitySweep{});
    EXPECT_EQ(wakes, 2);
}

TEST(CityInput, MapsClicksAndWheelsAsTheSceneTakesThem) {
    EXPECT_EQ(CityInput::clickPoint({320, 200}, 640, 400), (std::optional<Vec2>(Vec2{0.5f, 0.5f})));
    EXPECT_EQ(CityInput::clickPoint({1, 1}, 0, 400), std::nullopt);
    EXPECT_EQ(CityInput::dragDelta({10, 10}, {13, 6}), (Vec2{3, -4}));
    EXPECT_EQ(CityInput::wheelAmount(std::nullopt, 120), 10);
    // A pixel delta of 0 counts as none, so the wheel angle decides: -240 / 12 = -20.
    EXPECT_EQ(CityInput::wheelAmount(0.0f, -240), -20);
    EXPECT_EQ(CityInput::wheelAmount(7.0f, 120), 7);
    EXPECT_NEAR(std::exp(-0.01f * CityInput::wheelAmount(std::nullopt, 120)), 0.905f, 0.001f);
}

} // namespace
} // namespace kelvarin
