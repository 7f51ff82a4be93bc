/*
 * Works out the scan readout from one Input at a time: status picks the kind by phase and, while
 * scanning, takes its percent from progress by way of wholePercent. Nothing is kept between calls.
 */
#include "DesignSystem/HUDGateState.h"

#include <algorithm>
#include <cmath>

namespace kelvarin::HUDGate {

double progress(const Input& in) {
    if (in.phase == Phase::done || in.isFinishing)
        return 1.0;
    if (!in.volume)
        return 0.0;
    // The share is of total less purgeable, free and reserved: 1000 - 100 - 300 - 50 leaves 550,
    // so 275 counted bytes give 0.5. Figures whose difference overflows give 0.
    std::int64_t used = 0;
    if (__builtin_sub_overflow(in.volume->total, in.volume->purgeable, &used) ||
        __builtin_sub_overflow(used, in.volume->free, &used) ||
        __builtin_sub_overflow(used, in.volume->reserved, &used))
        return 0.0;
    if (used < 1 || in.countedBytes < 1)
        return 0.0;
    return std::min(static_cast<double>(in.countedBytes) / static_cast<double>(used), 0.99);
}

int wholePercent(double fraction) {
    // Written as a negation so that NaN gives 0 too.
    if (!(fraction > 0))
        return 0;
    return static_cast<int>(std::floor(std::min(fraction, 1.0) * 100 + 1e-9));
}

Status status(const Input& in) {
    switch (in.phase) {
    case Phase::scanning:
        return {StatusKind::scanning, wholePercent(progress(in))};
    case Phase::idle:
        return {in.canScan ? StatusKind::ready : StatusKind::disconnected, 0};
    // Done, stopped, failed and updating all read as complete.
    default:
        return {StatusKind::complete, 0};
    }
}

bool isWarning(StatusKind kind) {
    return kind == StatusKind::disconnected;
}

} // namespace kelvarin::HUDGate

namespace kelvarin::HUDGate {
bool isWaitingForMap(Phase phase, bool isDisconnected) {
    if (phase == Phase::scanning)
        return true;
    return phase == Phase::idle && !isDisconnected;
}
} // namespace kelvarin::HUDGate
