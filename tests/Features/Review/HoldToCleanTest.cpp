/*
 * Drives HoldToClean with a clock moved by hand, so no test waits in real time. A press starts a
 * hold, 1.5 seconds on the clock complete it, and the fixture counts the clean signals; a release,
 * a move too far or disabling ends the hold without one. The table test then compares the count,
 * the holding state and the timers left on the clock. The other tests cover the label, what a
 * listener sees as a hold ends, and the confirmation, which cleans without a hold.
 */
#include "Features/Review/HoldToClean.h"
#include "tests/QtSupport/ManualInterfaceClock.h"
#include "tests/QtSupport/QtTestApp.h"

#include <gtest/gtest.h>

#include <functional>

namespace kelvarin {
namespace {

// The clock is declared before the hold, so it is in place when the hold is built and is destroyed
// after it.
struct HoldFixture {
    test::ManualInterfaceClock clock;
    HoldToClean hold;
    int cleaned = 0;
    HoldFixture() {
        test::testApplication();
        // One of three items is one-way; the confirmation's title and hint are built from these
        // two counts.
        hold.setOneWayCount(1);
        hold.setTotalCount(3);
        QObject::connect(&hold, &HoldToClean::clean, [this] { ++cleaned; });
    }
};

// holdingAfter also sets the number of timers expected on the clock: one during a hold, none
// otherwise.
struct HoldCase {
    const char* name;
    std::function<void(HoldFixture&)> act;
    int cleaned;
    bool holdingAfter;
};

TEST(HoldToClean, OnlyAFullHoldCleans) {
    const HoldCase cases[] = {
        {.name = "pointer released just before the hold time",
         .act =
             [](HoldFixture& f) {
                 f.hold.pointerPressed();
                 f.clock.advance(1.49);
                 f.hold.pointerReleased();
                 // Goes far past the hold time to show that no timer left from the ended hold
                 // still cleans.
                 f.clock.advance(5);
             },
         .cleaned = 0,
         .holdingAfter = false},
        {.name = "pointer held the full time",
         .act =
             [](HoldFixture& f) {
                 f.hold.pointerPressed();
                 // Exactly 1.5 seconds is enough. The release after it and the further wait must
                 // not clean a second time.
                 f.clock.advance(1.5);
                 f.hold.pointerReleased();
                 f.clock.advance(5);
             },
         .cleaned = 1,
         .holdingAfter = false},
        {.name = "pointer still pressed long after",
         .act =
             [](HoldFixture& f) {
                 f.hold.pointerPressed();
                 // Over six hold times pass under one press, yet it cleans once and the hold ends
                 // without a release.
                 f.clock.advance(10);
             },
         .cleaned = 1,
         .holdingAfter = false},
        {.name = "pointer moved farther than allowed",
         .act =
             [](HoldFixture& f) {
                 f.hold.pointerPressed();
                 f.clock.advance(0.5);
                 // Each axis moves less than the 40 allowed in the next case, yet the hold ends,
                 // so both axes count together: 30 and 30 make about 42.4 in a straight line.
                 f.hold.pointerMoved(30, 30);
                 f.clock.advance(5);
             },
         .cleaned = 0,
         .holdingAfter = false},
        {.name = "pointer wandering within the distance",
         .act =
             [](HoldFixture& f) {
                 f.hold.pointerPressed();
                 f.hold.pointerMoved(0, 40);
                 f.clock.advance(1.5);
             },
         .cleaned = 1,
         .holdingAfter = false},
        {.name = "Return held the full time",
         .act =
             [](HoldFixture& f) {
                 // The argument says whether the event is an auto-repeat; false is a real press or
                 // release.
                 f.hold.keyPressed(false);
                 f.clock.advance(1.5);
                 f.hold.keyReleased(false);
             },
         .cleaned = 1,
         .holdingAfter = false},
        {.name = "Return released after one second",
         .act =
             [](HoldFixture& f) {
                 f.hold.keyPressed(false);
                 f.clock.advance(1);
                 f.hold.keyReleased(false);
                 f.clock.advance(5);
             },
         .cleaned = 0,
         .holdingAfter = false},
        {.name = "auto-repeats neither restart nor end a key hold",
         .act =
             [](HoldFixture& f) {
                 f.hold.keyPressed(false);
                 f.clock.advance(1);
                 // A repeating key can send release and press pairs while it stays down. Both are
                 // ignored, so 1 + 0.5 seconds complete the hold; a restart would have left only
                 // 0.5.
                 f.hold.keyReleased(true);
                 f.hold.keyPressed(true);
                 f.clock.advance(0.5);
             },
         .cleaned = 1,
         .holdingAfter = false},
        {.name = "a second press during a hold does not extend it",
         .act =
             [](HoldFixture& f) {
                 f.hold.keyPressed(false);
                 f.clock.advance(1);
                 // The time still counts from the key press, so 0.5 seconds more are enough.
                 f.hold.pointerPressed();
                 f.clock.advance(0.5);
             },
         .cleaned = 1,
         .holdingAfter = false},
        {.name = "any release ends the one hold",
         .act =
             [](HoldFixture& f) {
                 f.hold.keyPressed(false);
                 f.hold.pointerPressed();
                 // The key is still down, but pointer and key share one hold, so this release ends
                 // it.
                 f.hold.pointerReleased();
                 f.clock.advance(5);
             },
         .cleaned = 0,
         .holdingAfter = false},
        {.name = "disabled: neither pointer nor Return starts",
         .act =
             [](HoldFixture& f) {
                 f.hold.setEnabled(false);
                 f.hold.pointerPressed();
                 // The result tells the caller that the key started nothing.
                 EXPECT_FALSE(f.hold.keyPressed(false));
                 f.clock.advance(5);
             },
         .cleaned = 0,
         .holdingAfter = false},
        {.name = "disabled mid-hold ends the hold",
         .act =
             [](HoldFixture& f) {
                 f.hold.pointerPressed();
                 f.clock.advance(1);
                 // Disabling must drop the running timer, or the next 5 seconds would carry the
                 // hold past 1.5.
                 f.hold.setEnabled(false);
                 f.clock.advance(5);
             },
         .cleaned = 0,
         .holdingAfter = false},
        {.name = "a pressed pointer is holding",
         .act =
             [](HoldFixture& f) {
                 f.hold.pointerPressed();
                 f.clock.advance(1.4);
             },
         .cleaned = 0,
         .holdingAfter = true},
    };
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps counts and timers from carrying over.
        HoldFixture f;
        c.act(f);
        EXPECT_EQ(f.cleaned, c.cleaned);
        EXPECT_EQ(f.hold.holding(), c.holdingAfter);
        // A hold that has ended must leave no timer behind, whichever way it ended.
        EXPECT_EQ(f.clock.pendingCount(), c.holdingAfter ? 1u : 0u);
    }
}

TEST(HoldToClean, LabelFollowsTheHold) {
    HoldFixture f;
    EXPECT_EQ(f.hold.labelText(), "Hold to clean");
    f.hold.pointerPressed();
    EXPECT_EQ(f.hold.labelText(), "Keep holding");
    f.clock.advance(1.5);
    // The label goes back as the hold completes, with the pointer still pressed.
    EXPECT_EQ(f.hold.labelText(), "Hold to clean");
}

TEST(HoldToClean, OnlyAFullHoldPutsTheFireOutAtOnce) {
    HoldFixture f;
    // Starts as true so that the first check below fails if the handler never ran.
    bool completedWhenReleased = true;
    // Reads completed() inside the signal, so HoldToClean must set it before it says that holding
    // changed; setting it afterwards would show a full hold as one let go early.
    QObject::connect(&f.hold, &HoldToClean::holdingChanged, [&] {
        if (!f.hold.holding())
            completedWhenReleased = f.hold.completed();
    });
    f.hold.pointerPressed();
    f.clock.advance(0.5);
    f.hold.pointerReleased();
    EXPECT_FALSE(completedWhenReleased); // let go early: the fire shrinks
    // A new press after an early release starts a full hold again: the 0.5 seconds already held do
    // not count.
    f.hold.pointerPressed();
    EXPECT_FALSE(f.hold.completed());
    f.clock.advance(1.5);
    EXPECT_TRUE(completedWhenReleased); // known before the view hears the hold end
    EXPECT_EQ(f.cleaned, 1);
}

TEST(HoldToClean, ConfirmationCleansOnceAndCancelNothing) {
    HoldFixture f;
    EXPECT_EQ(f.hold.confirmationTitle(), "Clean 3 items?");
    EXPECT_EQ(f.hold.hint(), "1 of them can't be put back.");

    f.hold.requestConfirmation();
    EXPECT_TRUE(f.hold.confirming());
    EXPECT_EQ(f.cleaned, 0); // the press action never cleans by itself
    f.hold.dismissConfirmation();
    EXPECT_FALSE(f.hold.confirming());
    EXPECT_EQ(f.cleaned, 0);

    f.hold.requestConfirmation();
    // Confirming cleans at once and closes the question, with no time passing on the clock.
    f.hold.confirm();
    f.hold.confirm(); // a second answer to a closed alert does nothing
    EXPECT_FALSE(f.hold.confirming());
    EXPECT_EQ(f.cleaned, 1);
    EXPECT_FALSE(f.hold.holding());
}

} // namespace
} // namespace kelvarin
