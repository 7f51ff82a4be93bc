/*
 * Pins the colour tables and the names attached to them: the ramps with a light and a dark value
 * per step, the colours used on solid fills, and the categories and status tones that refer to
 * colours. A step gives an adaptive colour, which a scheme then resolves to RGB; components
 * reaches the same value in one call. Categories and tones also convert to text and back, so their
 * spelling and order are fixed here as well. The tests only read the palette and do not depend on
 * one another.
 */
#include "DesignSystem/Palette.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvarin {
namespace {

TEST(Palette, RampStepsResolvePerScheme) {
    struct Case {
        const PaletteRamp& ramp;
        int step;
        std::uint32_t light;
        std::uint32_t dark;
    };
    // Most rows differ between the schemes, so swapped columns would show. Warning step 9 is the
    // same in both and could not reveal that, while accent step 9 differs only in its red byte, 04
    // against 00.
    const Case cases[] = {
        {.ramp = Palette::signal(), .step = 1, .light = 0xF7FFFE, .dark = 0x151E1D},
        {.ramp = Palette::signal(), .step = 12, .light = 0x004B49, .dark = 0xCEF4F2},
        {.ramp = Palette::warning(), .step = 9, .light = 0xFCAB05, .dark = 0xFCAB05},
        {.ramp = Palette::danger(), .step = 12, .light = 0x6F2C29, .dark = 0xFFE3E0},
        {.ramp = Palette::danger(), .step = 4, .light = 0xFFE3E0, .dark = 0x4D2320},
        {.ramp = Palette::accent(), .step = 9, .light = 0x048283, .dark = 0x008283},
        {.ramp = Palette::neutral(), .step = 11, .light = 0x666F6F, .dark = 0xA9B0B0},
        {.ramp = Palette::success(), .step = 3, .light = 0xE3FAE1, .dark = 0x1B3019},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ramp.name()) + " step " + std::to_string(c.step));
        EXPECT_EQ(c.ramp.step(c.step).resolve(ColorScheme::light), RGB::fromHex(c.light));
        EXPECT_EQ(c.ramp.step(c.step).resolve(ColorScheme::dark), RGB::fromHex(c.dark));
        // The flag means dark, so false has to match the light column.
        EXPECT_EQ(c.ramp.components(c.step, false), RGB::fromHex(c.light));
        EXPECT_EQ(c.ramp.components(c.step, true), RGB::fromHex(c.dark));
    }
}

TEST(Palette, StepsRunFromQuietestToStrongestInBothSchemes) {
    // Light runs from near-white down, dark from near-black up; a swapped table breaks this.
    auto luma = [](const RGB& c) { return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue; };
    for (const PaletteRamp* ramp : Palette::all()) {
        SCOPED_TRACE(std::string(ramp->name()));
        // Index 0 holds step 1 and index 11 holds step 12. Only these two ends are compared, not
        // the order of the steps between them.
        EXPECT_GT(luma(ramp->lightValues()[0]), luma(ramp->lightValues()[11]));
        EXPECT_LT(luma(ramp->darkValues()[0]), luma(ramp->darkValues()[11]));
    }
}

TEST(Palette, ComponentIsTheByteOver255) {
    EXPECT_EQ(RGB::fromHex(0x800000).red, 128.0 / 255.0);
    // 128 / 255 is about 0.502; dividing by 256 would give exactly 0.5, which this line rules out.
    EXPECT_NE(RGB::fromHex(0x800000).red, 0.5);
    EXPECT_EQ(RGB::fromHex(0x00FF01), (RGB{0, 1, 1.0 / 255.0}));
}

TEST(Palette, AllListsSixRampsInOrder) {
    const char* names[] = {"accent", "signal", "neutral", "success", "warning", "danger"};
    ASSERT_EQ(Palette::all().size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(Palette::all()[i]->name(), names[i]);
        // Pointers are compared: a lookup by name must return the very ramp that the list holds,
        // not an equal copy.
        EXPECT_EQ(Palette::named(names[i]), Palette::all()[i]);
    }
    // The lookup is case-sensitive, and an unknown name gives null.
    EXPECT_EQ(Palette::named("Signal"), nullptr);
}

TEST(Palette, OnSolidValues) {
    const RGB white{1, 1, 1}, black{0, 0, 0};
    // The light value comes first. Of these four ramps only neutral changes between the schemes,
    // from white to black.
    EXPECT_EQ(Palette::neutral().onSolid(), (AdaptiveRGB{white, black}));
    EXPECT_EQ(Palette::accent().onSolid(), (AdaptiveRGB{white, white}));
    EXPECT_EQ(Palette::signal().onSolid(), (AdaptiveRGB{black, black}));
    EXPECT_EQ(Palette::danger().onSolid(), (AdaptiveRGB{white, white}));
}

// Steps count from 1 to 12, so 0 is as invalid as 13, and a bad step ends the process. GoogleTest
// runs each statement in a child process and matches the text against its error output; suites
// whose names end in DeathTest run before the others.
TEST(PaletteDeathTest, StepOutsideTheRampStops) {
    EXPECT_DEATH(Palette::signal().step(0), "no step 0");
    EXPECT_DEATH(Palette::signal().step(13), "no step 13");
}

TEST(PaletteCategory, ColoursAndTextRoundTrip) {
    struct Case {
        PaletteCategory category;
        const char* text;
        std::uint32_t light;
        std::uint32_t dark;
    };
    const Case cases[] = {
        {PaletteCategory::applications, "applications", 0x2A78D6, 0x3987E5},
        {PaletteCategory::documents, "documents", 0xEB6834, 0xD95926},
        {PaletteCategory::developer, "developer", 0x1BAF7A, 0x199E70},
        {PaletteCategory::media, "media", 0xEDA100, 0xC98500},
        {PaletteCategory::appData, "appData", 0xE87BA4, 0xD55181},
        {PaletteCategory::system, "system", 0x6250D6, 0x9085E9},
    };
    // The index serves both the table and enumCases, so the rows must stay in enum order. The loop
    // follows the table's length, so a new category is checked only once it has a row.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.text);
        EXPECT_EQ(enumCases<PaletteCategory>()[i], c.category);
        EXPECT_EQ(name(c.category), c.text);
        EXPECT_EQ(parse<PaletteCategory>(c.text), c.category);
        EXPECT_EQ(color(c.category), AdaptiveRGB::fromHex(c.light, c.dark));
    }
}

TEST(StatusTone, SymbolRampAndText) {
    struct Case {
        StatusTone tone;
        const char* text;
        const char* symbol;
        const char* ramp;
    };
    // The enumerator ends in an underscore because protected is a C++ keyword; its text has none.
    // It is also the one tone whose ramp has a different name, neutral.
    const Case cases[] = {
        {StatusTone::success, "success", "checkmark.circle.fill", "success"},
        {StatusTone::warning, "warning", "exclamationmark.triangle.fill", "warning"},
        {StatusTone::protected_, "protected", "lock.fill", "neutral"},
        {StatusTone::danger, "danger", "trash.fill", "danger"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.text);
        EXPECT_EQ(enumCases<StatusTone>()[i], c.tone);
        EXPECT_EQ(name(c.tone), c.text);
        EXPECT_EQ(parse<StatusTone>(c.text), c.tone);
        EXPECT_EQ(symbol(c.tone), c.symbol);
        EXPECT_EQ(ramp(c.tone).name(), c.ramp);
    }
}

TEST(StatusTone, TextThatIsNotExactlyACaseNameGivesNothing) {
    // Each text is tried against both enums. A valid name in the wrong case fails, as do a
    // trailing space and the enumerator's spelling protected_, so text must match exactly to be
    // read back.
    for (const char* text : {"Success", "SUCCESS", "Applications", "", "success ", "protected_", "appdata"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse<StatusTone>(text));
        EXPECT_FALSE(parse<PaletteCategory>(text));
    }
}

} // namespace
} // namespace kelvarin
