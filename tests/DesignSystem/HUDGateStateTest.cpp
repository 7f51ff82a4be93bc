/*
 * Checks three pieces of display state: the gate's progress fraction and status, the lock card's
 * phases, and a clock that sways for a while and then rests. The gate functions keep no state, so
 * a table feeds each input to both progress and status and compares the results. The lock and
 * clock tests drive one object through a sequence of calls, so an expectation there depends on the
 * calls before it and the lines cannot be reordered. Times are passed in as plain numbers, so
 * nothing waits for a real clock.
 */
#include "DesignSystem/HUDGateState.h"
#include "DesignSystem/HUDLockState.h"
#include "DesignSystem/SleepingClockState.h"

#include <gtest/gtest.h>

#include <limits>

namespace kelvarin {
namespace {

using HUDGate::Capacity;
using HUDGate::Phase;
using HUDGate::StatusKind;

TEST(HUDGate, ProgressAndStatus) {
    const Capacity disk{.total = 1000, .free = 400, .purgeable = 100}; // 500 used
    // Serves the overflow row: -max minus max does not fit in 64 bits, and such a capacity has to
    // give 0 instead of a wrapped figure.
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        HUDGate::Input input;
        double fraction;
        HUDGate::Status status;
    };
    // The fraction is counted bytes over used bytes, where used is total less free, purgeable and
    // reserved: 145 / (1000 - 400 - 100) = 0.29. Scanning holds it at 0.99 until isFinishing makes
    // it 1. The status carries a percent only while scanning, so the stopped row keeps its 0.2 but
    // reports 0.
    const Case cases[] = {
        {"idle, can scan", {.phase = Phase::idle}, 0, {StatusKind::ready, 0}},
        {"idle, disconnected", {.phase = Phase::idle, .canScan = false}, 0, {StatusKind::disconnected, 0}},
        {"scanning without capacity",
         {.phase = Phase::scanning, .countedBytes = 300},
         0,
         {StatusKind::scanning, 0}},
        {"scanning a fifth",
         {.phase = Phase::scanning, .volume = disk, .countedBytes = 100},
         0.2,
         {StatusKind::scanning, 20}},
        {"29 % is not lost to rounding",
         {.phase = Phase::scanning, .volume = disk, .countedBytes = 145},
         0.29,
         {StatusKind::scanning, 29}},
        {"counted beyond used stops at 99 %",
         {.phase = Phase::scanning, .volume = disk, .countedBytes = 900},
         0.99,
         {StatusKind::scanning, 99}},
        {"finishing while scanning",
         {.phase = Phase::scanning, .volume = disk, .countedBytes = 10, .isFinishing = true},
         1,
         {StatusKind::scanning, 100}},
        {"reserved blocks are not used space",
         {.phase = Phase::scanning,
          .volume = Capacity{.total = 1000, .free = 400, .reserved = 100},
          .countedBytes = 250},
         0.5,
         {StatusKind::scanning, 50}},
        {"nothing used",
         {.phase = Phase::scanning, .volume = Capacity{.total = 100, .free = 100}, .countedBytes = 5},
         0,
         {StatusKind::scanning, 0}},
        {"overflowing capacity",
         {.phase = Phase::scanning, .volume = Capacity{.total = -max, .free = max}, .countedBytes = 5},
         0,
         {StatusKind::scanning, 0}},
        {"done", {.phase = Phase::done}, 1, {StatusKind::complete, 0}},
        {"stopped",
         {.phase = Phase::stopped, .volume = disk, .countedBytes = 100},
         0.2,
         {StatusKind::complete, 0}},
        {"failed", {.phase = Phase::failed}, 0, {StatusKind::complete, 0}},
        {"updating", {.phase = Phase::updating}, 0, {StatusKind::complete, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This comparison tolerates a few units in the last place; the status below is compared
        // exactly, so its whole percent has no such slack.
        EXPECT_DOUBLE_EQ(HUDGate::progress(c.input), c.fraction);
        EXPECT_EQ(HUDGate::status(c.input), c.status);
    }
}

TEST(HUDGate, PercentRoundsDown) {
    EXPECT_EQ(HUDGate::wholePercent(0.4237), 42);
    EXPECT_EQ(HUDGate::wholePercent(0.999), 99);
    // In binary floating point 0.57 * 100 comes out just under 57, so a bare floor would give 56.
    EXPECT_EQ(HUDGate::wholePercent(0.57), 57);
    EXPECT_EQ(HUDGate::wholePercent(1), 100);
    EXPECT_EQ(HUDGate::wholePercent(0), 0);
}

TEST(HUDGate, OnlyDisconnectedIsWarning) {
    EXPECT_TRUE(HUDGate::isWarning(StatusKind::disconnected));
    // The kinds are listed by hand, so a new one is not covered until it is added here.
    for (auto kind : {StatusKind::ready, StatusKind::scanning, StatusKind::complete})
        EXPECT_FALSE(HUDGate::isWarning(kind));
}

TEST(HUDLockState, Transitions) {
    using Action = HUDLockState::ReturnAction;
    // One object runs through the whole sequence because it remembers that the settings were
    // opened: without access, recheck gives locked before openSettings and waiting from then on,
    // even after a grant.
    HUDLockState card;
    EXPECT_EQ(card.phase(), HUDLockPhase::locked);
    EXPECT_EQ(card.returnAction(), Action::openSettings);
    card.recheck(false); // on screen without access
    EXPECT_EQ(card.phase(), HUDLockPhase::locked);
    card.openSettings(); // Unlock, also when there is no link to open
    EXPECT_EQ(card.phase(), HUDLockPhase::waiting);
    EXPECT_EQ(card.returnAction(), Action::none);
    card.recheck(false); // back without turning it on
    EXPECT_EQ(card.phase(), HUDLockPhase::waiting);
    card.recheck(true);
    EXPECT_EQ(card.phase(), HUDLockPhase::granted);
    EXPECT_EQ(card.returnAction(), Action::retry);
    card.recheck(false); // withdrawn after opening the settings
    EXPECT_EQ(card.phase(), HUDLockPhase::waiting);

    // A new object is needed here, since card can no longer return to locked.
    HUDLockState fresh;
    fresh.recheck(true); // already granted when put on screen
    EXPECT_EQ(fresh.phase(), HUDLockPhase::granted);
    fresh.recheck(false); // withdrawn without having opened the settings
    EXPECT_EQ(fresh.phase(), HUDLockPhase::locked);
}

TEST(SleepingClockState, SwaysThirtySecondsThenRests) {
    SleepingClockState clock(100);
    const SleepingClockState::Environment live;
    EXPECT_EQ(clock.tick(110, live), (SleepingTick{10, true, true}));
    EXPECT_FALSE(clock.startSway(115)); // hovering never prolongs a running period
    // Settling at 130 books the 30 seconds since the start at 100, so the tick at 200 still reads
    // 30. The restart at 300 adds to that: 30 + 5 = 35 at 305.
    clock.settle(130);
    EXPECT_TRUE(clock.isResting());
    EXPECT_EQ(clock.tick(200, live), (SleepingTick{30, true, false}));
    EXPECT_TRUE(clock.startSway(300));
    // One start was refused at 115 and one accepted at 300; only the accepted one shows up here.
    EXPECT_EQ(clock.wake(), 1);
    EXPECT_EQ(clock.tick(305, live), (SleepingTick{35, true, true}));
}

TEST(SleepingClockState, EnvironmentStopsTheMotion) {
    // The three ticks share the moment 5 and all read 5 seconds: the environment changes the two
    // flags, not the elapsed time.
    SleepingClockState clock(0);
    EXPECT_EQ(clock.tick(5, {.reduceMotion = true}), (SleepingTick{5, false, false}));
    EXPECT_EQ(clock.tick(5, {.windowInactive = true}), (SleepingTick{5, true, false}));
    EXPECT_EQ(clock.tick(5, {.isLive = false}), (SleepingTick{5, false, false}));
    // Time paused in an inactive window still counts when the period settles.
    clock.settle(30);
    EXPECT_EQ(clock.swayed(), 30);
}

} // namespace
} // namespace kelvarin
