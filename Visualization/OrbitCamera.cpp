/*
 * Eases the camera pose, builds its view and projection matrix, maps points between world and
 * view, and computes framing distances. Both fit methods write only the goal, so the picture
 * changes through later steps or a jump. Projecting and ray casting use the current pose and share
 * one matrix, so they agree with each other while the camera is still moving.
 */
#include "Visualization/OrbitCamera.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kelvarin {

// With yaw and pitch 0 the eye sits on the +z side: target (80, 0, 50) and distance 150 give (80,
// 0, 200).
Vec3 OrbitCamera::Pose::eye() const {
    return target +
           Vec3{std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)} * distance;
}

bool OrbitCamera::step(float dt) {
    // The share of the gap closed depends on elapsed time, not on frame count: 0.1 s closes about
    // 42%, in one step or in several.
    const float k = 1 - std::exp(-easingRate * dt);
    current.target = current.target + (goal.target - current.target) * k;
    current.distance += (goal.distance - current.distance) * k;
    current.yaw += (goal.yaw - current.yaw) * k;
    current.pitch += (goal.pitch - current.pitch) * k;
    return (goal.target - current.target).length() > 0.01f ||
           std::abs(goal.distance - current.distance) > 0.01f || std::abs(goal.yaw - current.yaw) > 0.0005f ||
           std::abs(goal.pitch - current.pitch) > 0.0005f;
}

Mat4 OrbitCamera::viewProjection(const Pose& pose, float shift, float aspect) {
    const Vec3 eye = pose.eye();
    const Vec3 f = normalize(pose.target - eye);
    const Vec3 up{0, 1, 0};
    const Vec3 c = cross(f, up);
    // Looking straight down makes the view direction parallel to up and the cross product vanish,
    // so world x stands in as the side axis. The map pitch of 1.553 still leaves a length of about
    // 0.018 and takes the normal path.
    const Vec3 s = c.length() < 0.0001f ? Vec3{1, 0, 0} : normalize(c);
    const Vec3 u = cross(s, f);
    Mat4 view;
    const Vec3 rows[3] = {s, u, f * -1.0f};
    for (int r = 0; r < 3; ++r) {
        view.at(r, 0) = rows[r].x;
        view.at(r, 1) = rows[r].y;
        view.at(r, 2) = rows[r].z;
    }
    view.at(0, 3) = -dot(s, eye);
    view.at(1, 3) = -dot(u, eye);
    view.at(2, 3) = dot(f, eye);
    view.at(3, 3) = 1;

    // Both planes scale with distance: 150 gives 1.5 and 1300.
    const float nearPlane = std::max(pose.distance * 0.01f, 0.05f);
    const float farPlane = pose.distance * 6 + 400;
    Mat4 projection;
    projection.at(0, 0) = focalFactor / aspect;
    projection.at(1, 1) = focalFactor;
    // The divide by w, which is minus the view z, turns this into a constant offset of 2 * shift;
    // as device x spans 2, a shift of 0.1 moves the picture right by a tenth of its width.
    projection.at(0, 2) = -2 * shift;
    // Depth runs from 0 at the near plane to 1 at the far plane, the two values that ray
    // unprojects.
    projection.at(2, 2) = farPlane / (nearPlane - farPlane);
    projection.at(3, 2) = -1;
    projection.at(2, 3) = nearPlane * farPlane / (nearPlane - farPlane);
    return projection * view;
}

namespace {

std::optional<Vec2> projectWith(const Mat4& viewProjection, Vec3 point) {
    const Vec4 clip = viewProjection * Vec4{point.x, point.y, point.z, 1};
    // At or behind the eye the divide would fail or mirror the point.
    if (!(clip.w > 0))
        return std::nullopt;
    return Vec2{(clip.x / clip.w + 1) / 2, (1 - clip.y / clip.w) / 2};
}

} // namespace

std::optional<Vec2> OrbitCamera::project(Vec3 point, float aspect) const {
    return projectWith(viewProjection(aspect), point);
}

OrbitCamera::Ray OrbitCamera::ray(Vec2 device, float aspect) const {
    const Mat4 inverse = viewProjection(aspect).inverted();
    auto unproject = [&](float depth) {
        const Vec4 p = inverse * Vec4{device.x, device.y, depth, 1};
        return Vec3{p.x / p.w, p.y / p.w, p.z / p.w};
    };
    const Vec3 nearPoint = unproject(0);
    const Vec3 farPoint = unproject(1);
    return {nearPoint, normalize(farPoint - nearPoint)};
}

void OrbitCamera::fit(const GroundRect& rect, float aspect, float margin) {
    const float x = static_cast<float>(rect.x), z = static_cast<float>(rect.z);
    const float width = static_cast<float>(rect.width), depth = static_cast<float>(rect.depth);
    goal.target = {x + width / 2, 0, z + depth / 2};
    const float a = aspect > 0.1f ? aspect : 0.1f;
    // Margin 0.5 spans the larger extent exactly when seen face on: depth 100, width 160 and
    // aspect 2 give 50 / 0.3203, about 156.
    goal.distance = std::max(margin * std::max(depth, width / a) / halfAngleTangent, minimumDistance);
}

void OrbitCamera::fitInWindow(const GroundRect& rect, float aspect, float left, float right, float top,
                              float bottom) {
    const float x = static_cast<float>(rect.x), z = static_cast<float>(rect.z);
    const float width = static_cast<float>(rect.width), depth = static_cast<float>(rect.depth);
    goal.target = {x + width / 2, 0, z + depth / 2};
    const std::array<Vec3, 4> corners{Vec3{x, 0, z}, Vec3{x + width, 0, z}, Vec3{x, 0, z + depth},
                                      Vec3{x + width, 0, z + depth}};
    float lo = minimumDistance, hi = 5000;
    // Bisection assumes that a rectangle which fits at one distance also fits farther out. The
    // upper bound is the nearest distance found to fit, or stays 5000 if none did.
    for (int round = 0; round < 40; ++round) {
        const float candidate = (lo + hi) / 2;
        // Corners are tested with the goal's yaw and pitch, so these must be set before the call.
        Pose pose = goal;
        pose.distance = candidate;
        const Mat4 matrix = viewProjection(pose, shift, aspect);
        const bool fits = std::all_of(corners.begin(), corners.end(), [&](Vec3 corner) {
            const auto p = projectWith(matrix, corner);
            return p && left <= p->x && p->x <= right && top <= p->y && p->y <= bottom;
        });
        (fits ? hi : lo) = candidate;
    }
    goal.distance = hi;
}

} // namespace kelvarin
