#pragma once

#include "Visualization/City.h"
#include "Visualization/CityMark.h"
#include "Visualization/CityMath.h"
#include "Visualization/CitySweep.h"
#include "Visualization/OrbitCamera.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelvarin {

// One block as the GPU reads it: three vectors of four floats.
struct CityInstance {
    Vec4 box;   // x, z, width, depth
    Vec4 extra; // base, height, appear time, kind (0 building, 1 + district depth for a plinth)
    Vec4 color; // linear r, g, b, 1
    friend bool operator==(const CityInstance&, const CityInstance&) = default;
};
static_assert(sizeof(CityInstance) == 48);

// The frame's uniform record, laid out as the shader's std140 block.
struct CityUniforms {
    Mat4 viewProj;
    Vec4 eye;        // xyz the eye, w the building height scale
    Vec4 focus;      // x0, z0, x1, z1 of the focused area
    Vec4 params;     // seconds since the grow wave, highlight, fog density, grow duration
    Vec4 background; // linear clear colour; w the focused district's depth
    Vec4 marking;    // x mark strength; yzw the rim colour, linear
    Vec4 sweep;      // slice x, presence, flash, span
    Vec4 sweepColor;
    Vec4 sheet; // z0, z1, height
    friend bool operator==(const CityUniforms&, const CityUniforms&) = default;
};
static_assert(sizeof(CityUniforms) == 192);
static_assert(offsetof(CityUniforms, eye) == 64 && offsetof(CityUniforms, focus) == 80 &&
              offsetof(CityUniforms, params) == 96 && offsetof(CityUniforms, background) == 112 &&
              offsetof(CityUniforms, marking) == 128 && offsetof(CityUniforms, sweep) == 144 &&
              offsetof(CityUniforms, sweepColor) == 160 && offsetof(CityUniforms, sheet) == 176);

// What one frame draws from: the scene's values at the frame's media time.
struct CityFrameInput {
    const City* city = nullptr;
    OrbitCamera camera;
    std::int64_t focus = 0;
    float heightScale = 1;
    float highlight = 0;
    std::optional<double> waveStart;
    float markStrength = 0;
    CityMarkTint markTint;
    CitySweep sweep;
    float tallest = 0;
    float aspect = 1.6f;
    double now = 0;
};

// The frame interval: at most a tenth of a second, and small after a wake however long the pause.
struct CityFrameClock {
    static constexpr double maximumInterval = 0.1;
    double lastFrame = 0;
    void wake(double now) { lastFrame = now; }
    float interval(double now) {
        const double dt = std::clamp(now - lastFrame, 0.0, maximumInterval);
        lastFrame = now;
        return static_cast<float>(dt);
    }
};

namespace CityFrame {
inline constexpr float growSeconds = 0.6f;
inline constexpr float bloomStrength = 1.8f;
// The linear colour a category is drawn in: the dark variants of the design system.
Vec3 linearColor(const CityCategory& category);
// 0.35 of neutral step 1, dark, linear: the clear colour of the picture.
Vec3 clearColor();
// One instance per block, in block order; colours resolved once per category.
std::vector<CityInstance> instances(const City& city);
// The scene's flags when there is one per instance, else zeros: nothing is marked.
std::vector<float> marks(const std::vector<float>& flags, std::size_t instanceCount);
CityUniforms uniforms(const CityFrameInput& input);
} // namespace CityFrame

} // namespace kelvarin
