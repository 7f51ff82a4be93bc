/*
 * Derives the card's phase, and from it the Return action, from the two flags on each call.
 */
#include "DesignSystem/HUDLockState.h"

namespace kelvarin {

HUDLockPhase HUDLockState::phase() const {
    // The grant wins whether or not settings were opened; once it is withdrawn, the card falls
    // back to waiting or locked.
    if (isGranted_)
        return HUDLockPhase::granted;
    return opened_ ? HUDLockPhase::waiting : HUDLockPhase::locked;
}

HUDLockState::ReturnAction HUDLockState::returnAction() const {
    switch (phase()) {
    case HUDLockPhase::locked:
        return ReturnAction::openSettings;
    case HUDLockPhase::granted:
        return ReturnAction::retry;
    case HUDLockPhase::waiting:
        return ReturnAction::none;
    }
    return ReturnAction::none;
}

} // namespace kelvarin
