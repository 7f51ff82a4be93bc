/*
 * Gives a small enum a table of texts and checks that parse() and name() are exact inverses over
 * it, with no trimming, case folding or fallback.
 */
#include "FileSystemPrimitives/EnumText.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace kelvarin {

enum class Shade { pale, deep, reserved_ };

// The specialisation has to precede the first use of the table and stand outside the unnamed
// namespace, because it must be declared in a namespace that encloses the primary template.
template <>
inline constexpr auto enumNames<Shade> = nameTable<Shade>({
    {Shade::pale, "pale"},
    {Shade::deep, "deep"},
    {Shade::reserved_, "reserved"},
});

namespace {

TEST(EnumText, ParsesOnlyTheTableTextsExactly) {
    struct Case {
        const char* text;
        std::optional<Shade> value;
    };
    // Rows without a value expect std::nullopt; "reserved_" is one, since the table's text counts
    // and not the enumerator's spelling.
    const Case cases[] = {
        {.text = "pale", .value = Shade::pale},
        {.text = "reserved", .value = Shade::reserved_},
        {.text = "reserved_"},
        {.text = "Pale"},
        {.text = "pale "},
        {.text = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        EXPECT_EQ(parse<Shade>(c.text), c.value);
    }
}

TEST(EnumText, NamesEveryCaseInTableOrderAndNothingElse) {
    static_assert(enumCases<Shade>() == std::array{Shade::pale, Shade::deep, Shade::reserved_});
    for (const Shade shade : enumCases<Shade>())
        EXPECT_EQ(parse<Shade>(name(shade)), shade);
    EXPECT_EQ(name(Shade::reserved_), "reserved");
    // A value outside the table has no text rather than another case's.
    EXPECT_EQ(name(static_cast<Shade>(7)), "");
}

} // namespace
} // namespace kelvarin
