/*
 * Converts a city and the scene's current state into the records the GPU reads. instances produces
 * the data that depends on the city alone, while uniforms gathers what changes from frame to
 * frame, such as camera, focus, wave and sweep. Colours are converted to linear light before they
 * are scaled or stored.
 */
#include "Visualization/CityFrame.h"

#include "DesignSystem/Palette.h"

#include <array>
#include <cmath>

namespace kelvarin::CityFrame {

namespace {

Vec3 vec(const RGB& c) {
    return {float(c.red), float(c.green), float(c.blue)};
}

Vec3 linearDark(const RGB& dark) {
    return vec(linear(dark));
}

} // namespace

Vec3 linearColor(const CityCategory& category) {
    switch (category.kind) {
    case CityCategory::Kind::data:
        return linearDark(color(category.paletteCategory()).dark);
    case CityCategory::Kind::other:
        return linearDark(Palette::neutral().step(7).dark);
    case CityCategory::Kind::unscanned:
        return linearDark(Palette::neutral().step(5).dark);
    case CityCategory::Kind::skipped:
        return linearDark(Palette::neutral().step(4).dark);
    }
    return linearDark(Palette::neutral().step(7).dark);
}

Vec3 clearColor() {
    // The factor is applied after the conversion to linear, so it scales light and not the encoded
    // colour value.
    return linearDark(Palette::neutral().step(1).dark) * 0.35f;
}

std::vector<CityInstance> instances(const City& city) {
    std::vector<CityInstance> out;
    out.reserve(city.blocks.size());
    // One slot per category ordinal, 0 to 8; a further ordinal needs a larger array.
    std::array<std::optional<Vec3>, 9> colors;
    const GroundRect& e = city.extent;
    const double cx = e.x + e.width / 2, cz = e.z + e.depth / 2;
    // Half the extent's diagonal, at least 1 so that the division below holds for an empty extent.
    const double radius = std::max(std::sqrt(e.width * e.width + e.depth * e.depth) / 2, 1.0);
    for (const CityBlock& block : city.blocks) {
        auto& cached = colors[static_cast<std::size_t>(block.category.ordinal())];
        if (!cached)
            cached = linearColor(block.category);
        Vec3 c = *cached;
        const double bx = block.rect.x + block.rect.width / 2, bz = block.rect.z + block.rect.depth / 2;
        float kind = 0;
        if (block.kind == CityBlock::Kind::building) {
            // A stable shade per position, so neighbouring buildings of one colour stand apart.
            const auto hash = static_cast<std::uint32_t>(static_cast<std::int64_t>(bx * 97 + bz * 31));
            c = c * (float(hash % 17) / 17 * 0.3f + 0.8f);
        } else {
            // A negative index turns into a huge one and fails the bounds test, so the plinth
            // counts as depth 0.
            const auto d = static_cast<std::size_t>(block.district);
            kind = 1 + float(d < city.districts.size() ? city.districts[d].depth : 0);
        }
        // Blocks appear outward from the centre. In an 80 by 60 extent the radius is 50, so a
        // block 25 away gets 0.9 and one near a corner almost 1.8.
        const float appear = float(std::hypot(bx - cx, bz - cz) / radius * 1.8);
        out.push_back(
            {{float(block.rect.x), float(block.rect.z), float(block.rect.width), float(block.rect.depth)},
             {block.base, block.height, appear, kind},
             {c.x, c.y, c.z, 1}});
    }
    return out;
}

std::vector<float> marks(const std::vector<float>& flags, std::size_t instanceCount) {
    if (flags.size() == instanceCount)
        return flags;
    return std::vector<float>(instanceCount, 0.0f);
}

CityUniforms uniforms(const CityFrameInput& in) {
    static const City empty;
    const City& city = in.city ? *in.city : empty;
    CityUniforms u;
    u.viewProj = in.camera.viewProjection(in.aspect);
    const Vec3 eye = in.camera.eye();
    u.eye = {eye.x, eye.y, eye.z, in.heightScale};
    // A focus outside the district list falls back to the whole extent and depth 0.
    const bool focused = in.focus >= 0 && static_cast<std::size_t>(in.focus) < city.districts.size();
    const GroundRect& area = focused ? city.districts[static_cast<std::size_t>(in.focus)].rect : city.extent;
    u.focus = {float(area.x), float(area.z), float(area.x + area.width), float(area.z + area.depth)};
    // Without a wave the 100 seconds lie far beyond the latest appear time of 1.8 plus the grow
    // duration. Subtracting as doubles first keeps the precision of large clock values.
    const float since = in.waveStart ? float(in.now - *in.waveStart) : 100.0f;
    // Fog thins as the camera moves away: 0.02 at distance 11, and no more than 0.22 closer than
    // 1.
    u.params = {since, in.highlight, 0.22f / std::max(in.camera.current.distance, 1.0f), growSeconds};
    const Vec3 clear = clearColor();
    u.background = {clear.x, clear.y, clear.z,
                    focused ? float(city.districts[static_cast<std::size_t>(in.focus)].depth) : 0.0f};
    const Vec3 tint = in.markTint.category ? linearDark(color(*in.markTint.category).dark) : Vec3{1, 1, 1};
    u.marking = {in.markStrength, tint.x, tint.y, tint.z};
    u.sweep = in.sweep.uniform(city.extent, in.now);
    static const Vec3 teal = linearDark(Palette::signal().step(9).dark);
    u.sweepColor = {teal.x, teal.y, teal.z, 1};
    // The sheet's height has a floor of 3% of the width, so a low city still gets a visible one:
    // width 100 and tallest 2 give 3, not 1.4.
    u.sheet = {float(city.extent.z), float(city.extent.z + city.extent.depth),
               std::max(in.tallest * 0.7f, float(city.extent.width) * 0.03f), 0};
    return u;
}

} // namespace kelvarin::CityFrame
