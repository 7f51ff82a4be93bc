#pragma once

#include "FileSystemPrimitives/EnumText.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvarin {

// One sRGB colour, components 0 to 1.
struct RGB {
    double red = 0;
    double green = 0;
    double blue = 0;
    friend bool operator==(const RGB&, const RGB&) = default;

    // 0xRRGGBB; each byte divided by 255 exactly.
    static constexpr RGB fromHex(std::uint32_t hex) {
        return {((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0};
    }
};

// The plain-number form handed to the renderer.
using PaletteComponents = RGB;

// The sRGB transfer undone, per channel: the form the GPU lights and blends in.
double linearChannel(double c);
RGB linear(const RGB& color);

enum class ColorScheme { light, dark };

// A colour for both appearances; the view resolves it against the scheme it is drawn in.
struct AdaptiveRGB {
    RGB light;
    RGB dark;
    friend bool operator==(const AdaptiveRGB&, const AdaptiveRGB&) = default;

    static constexpr AdaptiveRGB fromHex(std::uint32_t lightHex, std::uint32_t darkHex) {
        return {RGB::fromHex(lightHex), RGB::fromHex(darkHex)};
    }
    constexpr const RGB& resolve(ColorScheme scheme) const {
        return scheme == ColorScheme::dark ? dark : light;
    }
};

// One named twelve-step ramp: step 1 quietest, step 12 strongest in both schemes.
class PaletteRamp final {
public:
    static constexpr int stepCount = 12;

    PaletteRamp(std::string_view name, const std::array<std::uint32_t, stepCount>& light,
                const std::array<std::uint32_t, stepCount>& dark, AdaptiveRGB onSolid);

    std::string_view name() const { return name_; }
    // Steps are 1 to 12; any other step is a programming error and stops the program.
    const AdaptiveRGB& step(int n) const;
    const AdaptiveRGB& onSolid() const { return onSolid_; }
    PaletteComponents components(int step, bool dark) const;
    const std::array<RGB, stepCount>& lightValues() const { return light_; }
    const std::array<RGB, stepCount>& darkValues() const { return dark_; }

private:
    std::string_view name_;
    std::array<RGB, stepCount> light_;
    std::array<RGB, stepCount> dark_;
    std::array<AdaptiveRGB, stepCount> colors_;
    AdaptiveRGB onSolid_;
};

// The six shared ramps, each built once on first use.
namespace Palette {
const PaletteRamp& accent();
const PaletteRamp& signal();
const PaletteRamp& neutral();
const PaletteRamp& success();
const PaletteRamp& warning();
const PaletteRamp& danger();
// accent, signal, neutral, success, warning, danger.
const std::array<const PaletteRamp*, 6>& all();
// By the ramp's name; none for any other text.
const PaletteRamp* named(std::string_view name);
} // namespace Palette

enum class PaletteCategory { applications, documents, developer, media, appData, system };
template <>
inline constexpr auto enumNames<PaletteCategory> = nameTable<PaletteCategory>({
    {PaletteCategory::applications, "applications"},
    {PaletteCategory::documents, "documents"},
    {PaletteCategory::developer, "developer"},
    {PaletteCategory::media, "media"},
    {PaletteCategory::appData, "appData"},
    {PaletteCategory::system, "system"},
});
AdaptiveRGB color(PaletteCategory category);

enum class StatusTone { success, warning, protected_, danger };
template <>
inline constexpr auto enumNames<StatusTone> = nameTable<StatusTone>({
    {StatusTone::success, "success"},
    {StatusTone::warning, "warning"},
    {StatusTone::protected_, "protected"},
    {StatusTone::danger, "danger"},
});
std::string_view symbol(StatusTone tone);
const PaletteRamp& ramp(StatusTone tone);

} // namespace kelvarin
