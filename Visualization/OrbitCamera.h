#pragma once

#include "Visualization/CityMath.h"
#include "Visualization/GroundRect.h"

#include <optional>

namespace kelvarin {

// The camera that looks at the city: the pose drawn this frame eases toward the goal pose that
// input and framing set. A plain value held by the scene; main thread only.
struct OrbitCamera {
    struct Pose {
        Vec3 target{80, 0, 50};
        float distance = 150;
        float yaw = -0.62f; // never wrapped
        float pitch = 0.46f;
        friend bool operator==(const Pose&, const Pose&) = default;
        Vec3 eye() const;
    };
    struct Ray {
        Vec3 origin;
        Vec3 direction;
    };

    static constexpr float focalFactor = 3.1218047f; // 1 / tan(0.31): a vertical field of view of 0.62
    static constexpr float halfAngleTangent = 0.32032752f;
    static constexpr float easingRate = 5.5f;
    static constexpr float minimumDistance = 4;
    static constexpr float mapPitch = 1.553f;
    static constexpr float cityYaw = -0.62f;
    static constexpr float cityPitch = 0.46f;

    Pose current;
    Pose goal;
    float shift = 0; // horizontal lens shift as a fraction of the view width, never eased
    friend bool operator==(const OrbitCamera&, const OrbitCamera&) = default;

    // True while any gap to the goal is above its threshold; the current pose never snaps.
    bool step(float dt);
    void jump() { current = goal; }
    Vec3 eye() const { return current.eye(); }
    Mat4 viewProjection(float aspect) const { return viewProjection(current, shift, aspect); }
    static Mat4 viewProjection(const Pose& pose, float shift, float aspect);
    // A normalized view point (0,0 top left); none behind the eye.
    std::optional<Vec2> project(Vec3 point, float aspect) const;
    // Through a point in normalized device coordinates (y upward).
    Ray ray(Vec2 device, float aspect) const;
    void fit(const GroundRect& rect, float aspect, float margin);
    void fitInWindow(const GroundRect& rect, float aspect, float left, float right, float top, float bottom);
};

} // namespace kelvarin
