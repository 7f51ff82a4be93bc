#include "Features/HUD/HUDTimers.h"
#include "Features/HUD/HUDLockModel.h"
#include "Features/HUD/Theme.h"
#include "tests/QtSupport/ManualInterfaceClock.h"
#include "tests/QtSupport/QtTestApp.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace kelvarin {
namespace {

TEST(AmbientPulse, EasesThroughItsKeysAndLoops) {
    const QList<double> breath{1, 0.84};
    const QList<double> ember{1.0, 0.82, 0.95};
    const struct {
        QList<double> keys;
        double segment, t, expected;
    } cases[] = {
        {breath, 2.5, 0, 1},       {breath, 2.5, 1.25, 0.92}, {breath, 2.5, 2.5, 0.84},
        {breath, 2.5, 5, 1},       {breath, 2.5, 6.25, 0.92}, {breath, 2.5, -3, 1},
        {ember, 0.45, 0.45, 0.82}, {ember, 0.45, 0.9, 0.95},  {ember, 0.45, 1.35, 1.0},
        {{0.5}, 1, 7, 0.5},        {breath, 0, 1, 1},         {{}, 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(AmbientPulse::valueAt(c.keys, c.segment, c.t), c.expected, 1e-9);
    }
}

TEST(AmbientPulse, SamplesAtMostTwelveTimesASecondOnlyWhileRunningAndShown) {
    test::testApplication();
    test::ManualInterfaceClock clock;
    AmbientPulse pulse;
    pulse.setKeys({1, 0.84});
    pulse.setSegment(2.5);
    pulse.componentComplete();
    QSignalSpy changes(&pulse, &AmbientPulse::valueChanged);
    clock.advance(1);
    EXPECT_EQ(changes.count(), 0); // not running: no timer at all
    EXPECT_EQ(clock.pendingCount(), 0u);

    pulse.setRunning(true);
    clock.advance(1);
    EXPECT_GT(changes.count(), 6);
    EXPECT_LE(changes.count(), 13);
    EXPECT_LT(pulse.value(), 1);

    pulse.setRunning(false);
    EXPECT_EQ(pulse.value(), 1); // rests on its first key
    EXPECT_EQ(clock.pendingCount(), 0u);

    // An item that is in no window is not shown: the pulse rests even while running.
    QQuickItem item;
    pulse.setItem(&item);
    pulse.setRunning(true);
    clock.advance(1);
    EXPECT_EQ(pulse.value(), 1);
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(ScanFinishing, RaisesTheFlagForOneAndAHalfSecondsAfterAFinishedScan) {
    test::testApplication();
    test::ManualInterfaceClock clock;
    ScanFinishing finishing;
    finishing.setPhase("scanning"); // the phase present at first is no transition
    EXPECT_FALSE(finishing.active());
    finishing.setPhase("done");
    EXPECT_TRUE(finishing.active());
    clock.advance(1.4);
    EXPECT_TRUE(finishing.active());
    clock.advance(0.1);
    EXPECT_FALSE(finishing.active());
}

TEST(ScanFinishing, OtherTransitionsLeaveTheFlagAlone) {
    test::testApplication();
    test::ManualInterfaceClock clock;
    const std::pair<const char*, const char*> transitions[] = {{"scanning", "stopped"},
                                                               {"scanning", "failed"},
                                                               {"updating", "done"},
                                                               {"idle", "scanning"},
                                                               {"done", "done"}};
    for (const auto& [from, to] : transitions) {
        SCOPED_TRACE(std::string(from) + " to " + to);
        ScanFinishing finishing;
        finishing.setPhase(from);
        finishing.setPhase(to);
        EXPECT_FALSE(finishing.active());
    }
    // Done straight away on first sight is not a finish either.
    ScanFinishing shown;
    shown.setPhase("done");
    EXPECT_FALSE(shown.active());
}

TEST(ScanFinishing, TwoFinishesRunTwoTimersAndTheFirstClears) {
    test::testApplication();
    test::ManualInterfaceClock clock;
    ScanFinishing finishing;
    finishing.setPhase("scanning");
    finishing.setPhase("done");
    clock.advance(1.0);
    finishing.setPhase("scanning");
    finishing.setPhase("done");
    clock.advance(0.5);
    EXPECT_FALSE(finishing.active());
}

TEST(ElapsedClock, TicksEverySecondFromTheStart) {
    test::testApplication();
    test::ManualInterfaceClock clock;
    ElapsedClock elapsed;
    elapsed.componentComplete();
    EXPECT_EQ(elapsed.text(), "00:00"); // no start: 0
    elapsed.setStartedAt(clock.wall().addSecs(-3598));
    EXPECT_EQ(elapsed.text(), "59:58");
    clock.advance(1);
    EXPECT_EQ(elapsed.text(), "59:59");
    clock.advance(1);
    EXPECT_EQ(elapsed.text(), "1:00:00");
    elapsed.setRunning(false);
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(SleepingClock, SwaysThenRestsAndWakes) {
    test::testApplication();
    test::ManualInterfaceClock clock;
    SleepingClock art;
    art.componentComplete();
    EXPECT_TRUE(art.sways());
    clock.advance(10);
    EXPECT_NEAR(art.time(), 10, 0.1);
    clock.advance(25);
    EXPECT_FALSE(art.sways());
    EXPECT_DOUBLE_EQ(art.time(), 30);
    EXPECT_EQ(clock.pendingCount(), 0u); // a resting drawing costs nothing
    art.wake();
    clock.advance(5);
    EXPECT_TRUE(art.sways());
    EXPECT_NEAR(art.time(), 35, 0.1);
}

TEST(InterfaceClock, AmbientStepsLieOnOneGrid) {
    const double step = InterfaceClock::ambientStep;
    const struct {
        double now, expected;
    } cases[] = {
        {0, step},                          // on a step: the next one
        {0.01, step - 0.01},                // between steps: the rest of the way
        {step - 0.001, step + 0.001},       // a timer 1 ms early has reached its step
        {step - 0.003, 0.003},              // 3 ms before a step is not yet on it
        {5 * step + 0.0004, step - 0.0004}, // a timer late by a fraction of a millisecond
        {1000.0, step * 12001 - 1000.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        EXPECT_NEAR(InterfaceClock::untilAmbientStep(c.now), c.expected, 1e-9);
    }
}

// Drawings that move at once (the rail's building and a gate's art) must be sampled at the same
// instants, or the window draws a frame for each of them.
TEST(InterfaceClock, AmbientDriversStartedApartSampleTogether) {
    test::testApplication();
    test::ManualInterfaceClock clock;
    std::set<long> artSamples, pulseSamples;
    const auto instant = [&clock] { return std::lround(clock.monotonic() * 1e6); };

    SleepingClock art;
    QObject::connect(&art, &SleepingClock::tickChanged, [&] { artSamples.insert(instant()); });
    art.componentComplete();
    clock.advance(0.031);
    AmbientPulse pulse;
    QObject::connect(&pulse, &AmbientPulse::valueChanged, [&] { pulseSamples.insert(instant()); });
    pulse.setKeys({1, 0.84});
    pulse.setSegment(2.5);
    pulse.componentComplete();
    pulse.setRunning(true);
    artSamples.clear();
    pulseSamples.clear();

    clock.advance(2);
    EXPECT_GE(artSamples.size(), 23u);
    EXPECT_LE(artSamples.size(), 25u);
    EXPECT_EQ(artSamples, pulseSamples);
}

// Where each step's frame costs much processor time (software rendering draws the whole window),
// ambient motion takes fewer steps, so it stays near its share of a core, at most a couple of
// seconds apart; every driver still samples at the same instants. Cheap frames keep every step.
TEST(InterfaceClock, AmbientStepsThinOutWhileTheirFramesAreDear) {
    test::testApplication();
    const struct {
        double frame;       // processor seconds each step costs
        std::size_t fewest; // samples in 10 s
        std::size_t most;
    } cases[] = {
        {0.001, 119, 121}, // twelve a second
        {0.02, 19, 21},    // 0.02 / 0.04: half a second apart
        {0.5, 4, 5},       // capped at two seconds' wait
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        test::ManualInterfaceClock clock;
        std::set<long> artSamples, pulseSamples;
        const auto instant = [&clock] { return std::lround(clock.monotonic() * 1e6); };
        SleepingClock art;
        QObject::connect(&art, &SleepingClock::tickChanged, [&] {
            artSamples.insert(instant());
            clock.processor += c.frame;
        });
        art.componentComplete();
        AmbientPulse pulse;
        QObject::connect(&pulse, &AmbientPulse::valueChanged, [&] { pulseSamples.insert(instant()); });
        pulse.setKeys({1, 0.84});
        pulse.setSegment(2.3); // no two samples of this grid share a value
        pulse.componentComplete();
        pulse.setRunning(true);
        clock.advance(2.5);
        artSamples.clear();
        pulseSamples.clear();

        clock.advance(10);
        EXPECT_GE(artSamples.size(), c.fewest);
        EXPECT_LE(artSamples.size(), c.most);
        EXPECT_EQ(artSamples, pulseSamples);
    }
}

// A watch over a backdrop says whether art inside it steps through its sway, and asks for a copy
// every two seconds meanwhile; art elsewhere leaves it alone.
TEST(SwayWatch, FollowsSteppingArtInsideItsBackdrop) {
    test::testApplication();
    test::ManualInterfaceClock clock;
    QQuickItem backdrop, elsewhere;
    auto* art = new QQuickItem(&backdrop);
    auto* clockOfArt = new SleepingClock(art);
    auto* otherArt = new SleepingClock(&elsewhere);
    SwayWatch watch, otherWatch;
    watch.setBackdrop(&backdrop);
    otherWatch.setBackdrop(new QQuickItem(&elsewhere));
    QSignalSpy copies(&watch, &SwayWatch::copyDue);
    QSignalSpy otherCopies(&otherWatch, &SwayWatch::copyDue);

    clockOfArt->componentComplete();
    otherArt->componentComplete();
    EXPECT_FALSE(watch.swaying()); // no step yet
    clock.advance(3.05);
    EXPECT_TRUE(watch.swaying());
    EXPECT_FALSE(otherWatch.swaying());
    EXPECT_GE(copies.count(), 1); // about one every two seconds
    EXPECT_LE(copies.count(), 2);
    EXPECT_EQ(otherCopies.count(), 0);

    delete clockOfArt;
    EXPECT_FALSE(watch.swaying());
    copies.clear();
    clock.advance(2);
    EXPECT_EQ(copies.count(), 0);
}

// Drivers due at one step run from one timer; one whose owner goes away through an earlier one's
// change at that step is not called.
TEST(InterfaceClock, ADriverDroppedDuringItsStepIsNotCalled) {
    test::testApplication();
    test::ManualInterfaceClock clock;
    auto first = std::make_unique<SleepingClock>();
    auto second = std::make_unique<SleepingClock>();
    int secondTicks = 0;
    QObject::connect(second.get(), &SleepingClock::tickChanged, [&] { ++secondTicks; });
    first->componentComplete();
    second->componentComplete();
    clock.advance(0.1);
    EXPECT_EQ(secondTicks, 2); // its first pose and one step
    QObject::connect(first.get(), &SleepingClock::tickChanged, [&] { second.reset(); });
    clock.advance(0.1);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(secondTicks, 2);
    EXPECT_EQ(clock.pendingCount(), 2u); // the first's next step and its settling
}

TEST(SleepingClock, ReduceMotionAndInactiveWindowsStopIt) {
    test::testApplication();
    test::ManualInterfaceClock clock;
    SleepingClock art;
    art.componentComplete();
    art.setWindowActive(false);
    EXPECT_FALSE(art.sways());
    EXPECT_TRUE(art.moves());
    Theme::instance().setReduceMotion(true);
    EXPECT_FALSE(art.moves());
    Theme::instance().setReduceMotion(false);
}

TEST(HUDLockModel, FollowsTheProbeAndTheSettingsButtons) {
    test::testApplication();
    bool access = false;
    HUDLockModel lock;
    lock.setProbe([&] { return access; });
    QSignalSpy retries(&lock, &HUDLockModel::retryRequested);
    lock.componentComplete();
    EXPECT_EQ(lock.phase(), "locked");
    EXPECT_TRUE(lock.pressReturn()); // Return unlocks; with no link nothing opens, the card waits
    EXPECT_EQ(lock.phase(), "waiting");
    EXPECT_FALSE(lock.pressReturn()); // Return does nothing while waiting
    lock.recheck();                   // back without turning it on
    EXPECT_EQ(lock.phase(), "waiting");
    access = true;
    lock.recheck();
    EXPECT_EQ(lock.phase(), "granted");
    EXPECT_TRUE(lock.pressReturn());
    EXPECT_EQ(retries.count(), 1);
    access = false;
    lock.recheck();
    EXPECT_EQ(lock.phase(), "waiting");
}

TEST(HUDLockModel, OnLinuxTheDefaultProbeAnswersGranted) {
    test::testApplication();
    HUDLockModel lock;
    lock.componentComplete();
    EXPECT_EQ(lock.phase(), "granted");
}

} // namespace
} // namespace kelvarin
