#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

// How the isometric idle art moves: a slow sway, a breath while nothing has happened yet, and pieces
// that light up as a progress passes their place from left to right.
namespace kelvarin::SleepingMotion {

// The turn of the picture in degrees: ±5 over 36 s while the clock moves it.
inline double swayAngle(double time, bool moves) {
    return moves ? 5 * std::sin(2 * std::numbers::pi * time / 36) : 0;
}

// The picture's opacity: it breathes (0.84 to 1 over 5 s) only while it sways and before any progress.
inline double opacity(double time, bool sways, double progress) {
    if (progress > 0 || !sways)
        return 1;
    return 0.92 + 0.08 * std::sin(2 * std::numbers::pi * time / 5);
}

// How lit a piece at a place (0…1 across the picture) is: from 1/8 before the place to it.
inline double lit(double progress, double position) {
    if (progress <= 0)
        return 0;
    return std::clamp((progress - position) * 8 + 1, 0.0, 1.0);
}

} // namespace kelvarin::SleepingMotion
