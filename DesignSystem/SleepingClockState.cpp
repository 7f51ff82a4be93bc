/*
 * Banks the sway time of finished periods and adds the running one, so a woken drawing goes on
 * from the pose it rested in.
 */
#include "DesignSystem/SleepingClockState.h"

namespace kelvarin {

bool SleepingClockState::isSwaying(const Environment& env) const {
    return env.isLive && !env.reduceMotion && !env.windowInactive && swayStart_.has_value();
}

SleepingTick SleepingClockState::tick(double now, const Environment& env) const {
    // With 30 s banked, a period started at 100 reads 35 at 105.
    return {swayed_ + (swayStart_ ? now - *swayStart_ : 0.0), env.isLive && !env.reduceMotion,
            isSwaying(env)};
}

bool SleepingClockState::startSway(double now) {
    if (swayStart_)
        return false;
    swayStart_ = now;
    ++wake_;
    return true;
}

void SleepingClockState::settle(double now) {
    if (!swayStart_)
        return;
    swayed_ += now - *swayStart_;
    swayStart_.reset();
}

} // namespace kelvarin
