#include "Rules/UnicodeText.h"
#include "StorageEngine/CanonicalText.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvarin {
namespace {

TEST(UnicodeText, ComparesLikeCanonicalTextWithInvalidBytesExact) {
    // The rules and the engine must agree: one rule, valid text under canonical equivalence and
    // anything else byte for byte.
    struct Case {
        const char* a;
        const char* b;
        bool equivalent;
    };
    const Case cases[] = {
        {.a = "caf\xC3\xA9", .b = "cafe\xCC\x81", .equivalent = true},
        {.a = "\xE2\x84\xAA", .b = "K", .equivalent = true}, // KELVIN SIGN
        {.a = "Cafe", .b = "cafe", .equivalent = false},     // letter case is not folded
        {.a = "\xFF", .b = "\xFE", .equivalent = false},
        {.a = "x\xFF", .b = "x\xEF\xBF\xBD", .equivalent = false}, // not U+FFFD either
        {.a = "x\xFF", .b = "x\xFF", .equivalent = true},
        {.a = "cafe\xCC\x81\xFF", .b = "caf\xC3\xA9\xFF", .equivalent = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(UnicodeText::equivalent(c.a, c.b), c.equivalent);
        EXPECT_EQ(CanonicalText::equivalent(c.a, c.b), c.equivalent);
        EXPECT_EQ(UnicodeText::nfc(c.a) == UnicodeText::nfc(c.b), c.equivalent);
    }
}

TEST(UnicodeText, InvalidTextCountsOneCharacterPerByte) {
    EXPECT_EQ(UnicodeText::characterCount("ab\xFF\xFE"), 4u);
    EXPECT_EQ(UnicodeText::characterCount("cafe\xCC\x81"), 4u);
    EXPECT_TRUE(UnicodeText::startsWith("\xFF\xFEtail", "\xFF"));
    EXPECT_FALSE(UnicodeText::startsWith("\xFEtail", "\xFF"));
    EXPECT_EQ(UnicodeText::dropFirst("\xFF\xFEtail", 2), "tail");
    EXPECT_EQ(UnicodeText::dropLast("head\xFF", 1), "head");
}

} // namespace
} // namespace kelvarin
