/*
 * Turns pointer and Return key events into one `clean` signal once an unbroken hold has lasted 1.5
 * seconds. Both inputs start through beginHold, which arms the timer; an early end goes through
 * cancelHold, which drops it, and the timer's callback leads to finishHold. The confirmation path
 * emits the same signal without any hold. Setters signal only on a real change.
 */
#include "Features/Review/HoldToClean.h"
#include "Features/Resources/Texts.h"

#include "Features/HUD/InterfaceClock.h"

namespace kelvarin {

HoldToClean::HoldToClean(QObject* parent) : QObject(parent) {}

HoldToClean::~HoldToClean() = default;

void HoldToClean::setOneWayCount(int count) {
    if (count == oneWayCount_)
        return;
    oneWayCount_ = count;
    emit countsChanged();
}

void HoldToClean::setTotalCount(int count) {
    if (count == totalCount_)
        return;
    totalCount_ = count;
    emit countsChanged();
}

void HoldToClean::setEnabled(bool enabled) {
    if (enabled == isEnabled_)
        return;
    isEnabled_ = enabled;
    // A run that starts elsewhere mid-hold must not be followed by a second one.
    if (!enabled)
        cancelHold();
    emit enabledChanged();
}

QString HoldToClean::labelText() const {
    return holding_ ? Texts::text("Keep holding") : Texts::text("Hold to clean");
}

QString HoldToClean::hint() const {
    return Texts::text("%1 of them can't be put back.").arg(oneWayCount_);
}

QString HoldToClean::confirmationTitle() const {
    return Texts::text("Clean %1 items?").arg(totalCount_);
}

void HoldToClean::pointerPressed() {
    beginHold(false);
}

void HoldToClean::pointerMoved(double dx, double dy) {
    // Compares squares, so no root is needed: a move of (24, 32) gives 1600, exactly the limit,
    // and keeps the hold; (30, 30) gives 1800 and ends it.
    if (dx * dx + dy * dy > kMaximumMovement * kMaximumMovement)
        cancelHold();
}

void HoldToClean::pointerReleased() {
    cancelHold();
}

bool HoldToClean::keyPressed(bool autoRepeat) {
    if (!isEnabled_)
        return false;
    // A repeat counts as handled but starts nothing: with the key still down after a cancel, it
    // would otherwise begin a new hold.
    if (!autoRepeat)
        beginHold(true);
    return true;
}

bool HoldToClean::keyReleased(bool autoRepeat) {
    if (!isEnabled_)
        return false;
    if (!autoRepeat)
        cancelHold();
    return true;
}

void HoldToClean::beginHold(bool /*fromKeyboard*/) {
    if (!isEnabled_ || holding_)
        return;
    completed_ = false;
    setHolding(true);
    // Pointer and key share one timer: the view has no press recogniser of its own.
    timer_ = InterfaceClock::current().after(kHoldDuration, [this] {
        if (holding_)
            finishHold();
    });
}

void HoldToClean::cancelHold() {
    if (!holding_)
        return;
    timer_.reset();
    setHolding(false);
}

void HoldToClean::finishHold() {
    if (!holding_)
        return;
    timer_.reset(); // timers may drop their own handle from their callback
    // Has no signal of its own: holdingChanged, emitted by the next call, announces both values.
    completed_ = true;
    setHolding(false);
    emit clean();
}

void HoldToClean::requestConfirmation() {
    setConfirming(true);
}

void HoldToClean::confirm() {
    // The first confirm clears the flag, so a second one cannot emit `clean` again.
    if (!confirming_)
        return;
    setConfirming(false);
    emit clean();
}

void HoldToClean::dismissConfirmation() {
    setConfirming(false);
}

void HoldToClean::setHolding(bool holding) {
    if (holding == holding_)
        return;
    holding_ = holding;
    emit holdingChanged();
}

void HoldToClean::setConfirming(bool confirming) {
    if (confirming == confirming_)
        return;
    confirming_ = confirming;
    emit confirmingChanged();
}

} // namespace kelvarin
