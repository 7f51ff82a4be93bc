/*
 * Holds the colour ramps and the tables that tie categories and status tones to colours and
 * symbols. Each ramp is built on the first call of its function and then shared by reference for
 * the rest of the program. A tone reaches its ramp through toneTable, while a category has its own
 * light and dark pair in categoryTable. Both tables are indexed by enumerator value, so their row
 * order is part of their meaning. The last functions turn encoded colours into linear ones for
 * arithmetic on light.
 */
#include "DesignSystem/Palette.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace kelvarin {

// Converts both lists once, so that later lookups only read. Entry i of the light list and entry i
// of the dark list become one adaptive colour, which step then numbers i + 1.
PaletteRamp::PaletteRamp(std::string_view name, const std::array<std::uint32_t, stepCount>& light,
                         const std::array<std::uint32_t, stepCount>& dark, AdaptiveRGB onSolid)
    : name_(name), onSolid_(onSolid) {
    for (int i = 0; i < stepCount; ++i) {
        light_[i] = RGB::fromHex(light[i]);
        dark_[i] = RGB::fromHex(dark[i]);
        colors_[i] = {light_[i], dark_[i]};
    }
}

// Steps count from 1, so step 1 is colors_[0]. A number outside the range is a programming error
// and ends the process with a message instead of reading past the array. The name is printed with
// an explicit length because a string_view need not end in a null character.
const AdaptiveRGB& PaletteRamp::step(int n) const {
    if (n < 1 || n > stepCount) {
        std::fprintf(stderr, "palette ramp %.*s has no step %d\n", int(name_.size()), name_.data(), n);
        std::abort();
    }
    return colors_[n - 1];
}

// Goes through step, so a bad number aborts here as well.
PaletteComponents PaletteRamp::components(int n, bool dark) const {
    const AdaptiveRGB& c = step(n);
    return dark ? c.dark : c.light;
}

namespace {

constexpr RGB white{1, 1, 1};
constexpr RGB black{0, 0, 0};

} // namespace

namespace Palette {

// The static local is made on first use, which keeps it usable from other static initialisers and
// makes the first call thread-safe. Values stand in step order, light list first, then dark; a
// list that is too short would still compile and be filled up with zeros. The last pair is the
// onSolid colour for light and for dark.
const PaletteRamp& accent() {
    static const PaletteRamp ramp("accent",
                                  {0xF8FEFE, 0xEFFCFC, 0xDFF8F8, 0xD0F2F2, 0xBFECEB, 0xADE3E3, 0x95D7D7,
                                   0x6EC8C8, 0x048283, 0x047777, 0x007B7C, 0x0A4A4B},
                                  {0x151E1D, 0x152323, 0x162F2F, 0x143838, 0x114142, 0x0F4D4E, 0x075D5E,
                                   0x017474, 0x008283, 0x007778, 0x67BEBE, 0xD1F3F3},
                                  {white, white});
    return ramp;
}

const PaletteRamp& signal() {
    static const PaletteRamp ramp("signal",
                                  {0xF7FFFE, 0xEEFDFC, 0xDEF9F7, 0xCDF3F1, 0xBDEDEA, 0xAAE5E2, 0x90D9D5,
                                   0x66C9C5, 0x039A97, 0x038E8B, 0x017B79, 0x004B49},
                                  {0x151E1D, 0x142423, 0x142F2E, 0x113937, 0x0A4240, 0x034E4D, 0x025E5C,
                                   0x027471, 0x55F2ED, 0x63FEF9, 0x5FBFBB, 0xCEF4F2},
                                  {black, black});
    return ramp;
}

// The one ramp whose onSolid colour changes with the scheme: white in light, black in dark.
const PaletteRamp& neutral() {
    static const PaletteRamp ramp("neutral",
                                  {0xFCFDFD, 0xF8F9F9, 0xF0F3F3, 0xE7EBEB, 0xDEE2E2, 0xD3D9D8, 0xC4CBCA,
                                   0xB0B8B8, 0x6D7777, 0x636D6C, 0x666F6F, 0x3E4343},
                                  {0x1B1C1C, 0x1F2121, 0x282B2A, 0x2F3232, 0x363A3A, 0x404545, 0x4D5252,
                                   0x5F6666, 0x7E8988, 0x899393, 0xA9B0B0, 0xE8ECEC},
                                  {white, black});
    return ramp;
}

const PaletteRamp& success() {
    static const PaletteRamp ramp("success",
                                  {0xF9FFF8, 0xF1FDEF, 0xE3FAE1, 0xD5F5D2, 0xC7EFC3, 0xB7E7B2, 0xA1DB9B,
                                   0x80CC7A, 0x2DA429, 0x1D9919, 0x1D801A, 0x1D4C1A},
                                  {0x171E16, 0x182417, 0x1B3019, 0x1C3A1A, 0x1D431B, 0x20501E, 0x246021,
                                   0x297825, 0x39AE34, 0x46B941, 0x78C172, 0xD6F6D3},
                                  {black, black});
    return ramp;
}

const PaletteRamp& warning() {
    static const PaletteRamp ramp("warning",
                                  {0xFFFCF9, 0xFFF8EF, 0xFFF0DD, 0xFFE6C5, 0xFBDCB2, 0xF6D19E, 0xEEC182,
                                   0xE4AA55, 0xFCAB05, 0xEDA102, 0x956301, 0x5B3B00},
                                  {0x201B13, 0x281F11, 0x37270F, 0x432D0A, 0x4F3302, 0x5C3C00, 0x6E4902,
                                   0x875A02, 0xFCAB05, 0xFFBA51, 0xDCA452, 0xFFE7C8},
                                  {black, black});
    return ramp;
}

const PaletteRamp& danger() {
    static const PaletteRamp ramp("danger",
                                  {0xFEFCFC, 0xFEF7F6, 0xFEEEEC, 0xFFE3E0, 0xFFD7D2, 0xFFC8C2, 0xFFB3AB,
                                   0xFF938B, 0xD23939, 0xC52B2E, 0xBF423E, 0x6F2C29},
                                  {0x241817, 0x2E1B19, 0x3F201D, 0x4D2320, 0x5C2623, 0x6E2C28, 0x85332F,
                                   0xA63C38, 0xD53C3B, 0xC82F31, 0xFC8F86, 0xFFE3E0},
                                  {white, white});
    return ramp;
}

// The first call builds all six ramps. The pointers stay valid because each ramp is a static of
// its own function.
const std::array<const PaletteRamp*, 6>& all() {
    static const std::array<const PaletteRamp*, 6> ramps = {&accent(),  &signal(),  &neutral(),
                                                            &success(), &warning(), &danger()};
    return ramps;
}

// The match is exact, case included; an unknown name gives null, which the caller must check for.
const PaletteRamp* named(std::string_view name) {
    for (const PaletteRamp* ramp : all())
        if (ramp->name() == name)
            return ramp;
    return nullptr;
}

} // namespace Palette

namespace {

struct CategoryRow {
    PaletteCategory category;
    std::uint32_t light;
    std::uint32_t dark;
};
// Rows must stand in the order of the enumerators' values, because row indexes by value and does
// not compare the category column. A new category needs its row at the matching place.
constexpr CategoryRow categoryTable[] = {
    {PaletteCategory::applications, 0x2A78D6, 0x3987E5}, {PaletteCategory::documents, 0xEB6834, 0xD95926},
    {PaletteCategory::developer, 0x1BAF7A, 0x199E70},    {PaletteCategory::media, 0xEDA100, 0xC98500},
    {PaletteCategory::appData, 0xE87BA4, 0xD55181},      {PaletteCategory::system, 0x6250D6, 0x9085E9},
};

struct ToneRow {
    StatusTone tone;
    std::string_view symbol;
    // A function instead of a ramp reference: the table can then be constexpr, and a ramp is built
    // only when it is asked for.
    const PaletteRamp& (*ramp)();
};
// The same order rule holds here as for categoryTable.
constexpr ToneRow toneTable[] = {
    {StatusTone::success, "checkmark.circle.fill", Palette::success},
    {StatusTone::warning, "exclamationmark.triangle.fill", Palette::warning},
    {StatusTone::protected_, "lock.fill", Palette::neutral},
    {StatusTone::danger, "trash.fill", Palette::danger},
};

const CategoryRow& row(PaletteCategory c) {
    return categoryTable[std::to_underlying(c)];
}
const ToneRow& row(StatusTone t) {
    return toneTable[std::to_underlying(t)];
}

} // namespace

AdaptiveRGB color(PaletteCategory category) {
    return AdaptiveRGB::fromHex(row(category).light, row(category).dark);
}

// The view points at a string literal, so it may be kept for as long as the program runs.
std::string_view symbol(StatusTone tone) {
    return row(tone).symbol;
}
const PaletteRamp& ramp(StatusTone tone) {
    return row(tone).ramp();
}

double linearChannel(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Expects sRGB-encoded channels; passing a result in again would apply the curve twice and darken
// the colour.
RGB linear(const RGB& color) {
    return {linearChannel(color.red), linearChannel(color.green), linearChannel(color.blue)};
}

} // namespace kelvarin
