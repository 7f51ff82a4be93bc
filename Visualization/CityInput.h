#pragma once

#include "Visualization/CityMath.h"

#include <optional>

namespace kelvarin::CityInput {

// The pointer's movement in points, y downward: the scene's orbit delta.
inline Vec2 dragDelta(Vec2 previous, Vec2 current) {
    return {current.x - previous.x, current.y - previous.y};
}

// A click as a normalized view point from the top left; none on a view without area.
inline std::optional<Vec2> clickPoint(Vec2 point, float width, float height) {
    if (!(width > 0) || !(height > 0))
        return std::nullopt;
    return Vec2{point.x / width, point.y / height};
}

// The scroll amount in points: the pixel delta when the device gives one, else an eighth of a
// degree per unit over 12, so one wheel notch (120) scrolls 10 points.
inline float wheelAmount(std::optional<float> pixelDeltaY, float angleDeltaY) {
    if (pixelDeltaY && *pixelDeltaY != 0)
        return *pixelDeltaY;
    return angleDeltaY / 12;
}

} // namespace kelvarin::CityInput
