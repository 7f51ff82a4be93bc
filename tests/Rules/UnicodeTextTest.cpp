/*
 * Checks that UnicodeText counts, cuts and compares text by the characters a reader sees, not by
 * bytes, and still gives defined results for invalid UTF-8. The ordering test covers the
 * comparison of names regardless of case and of numbers by value.
 */
#include "Rules/UnicodeText.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvarin {
namespace {

TEST(UnicodeText, InvalidTextCountsOneCharacterPerByte) {
    EXPECT_EQ(UnicodeText::characterCount("ab\xFF\xFE"), 4u);
    // Six bytes but four characters: the combining accent U+0301 joins the "e" before it.
    EXPECT_EQ(UnicodeText::characterCount("cafe\xCC\x81"), 4u);
    EXPECT_TRUE(UnicodeText::startsWith("\xFF\xFEtail", "\xFF"));
    EXPECT_FALSE(UnicodeText::startsWith("\xFEtail", "\xFF"));
    EXPECT_EQ(UnicodeText::dropFirst("\xFF\xFEtail", 2), "tail");
    EXPECT_EQ(UnicodeText::dropLast("head\xFF", 1), "head");
}

TEST(UnicodeText, ACarriageReturnBeforeALineFeedIsOneCharacter) {
    // "\r\n" is one grapheme cluster, so the ASCII fast path must not count it as two.
    EXPECT_TRUE(UnicodeText::isPlainAscii("a\nb"));
    EXPECT_FALSE(UnicodeText::isPlainAscii("a\r\nb"));
    EXPECT_EQ(UnicodeText::characterCount("a\r\nb"), 3u);
    // Dropping one character removes both bytes of the line break.
    EXPECT_EQ(UnicodeText::dropLast("a\r\n", 1), "a");
}

} // namespace
} // namespace kelvarin

namespace kelvarin {
namespace {

TEST(UnicodeText, StandardOrderIgnoresCaseAndComparesNumbersByValue) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // A plain byte comparison would put "File 10" before "File 9", "Docker" before "android" and
    // "é" after "f".
    const Case cases[] = {
        {.a = "File 9", .b = "File 10", .order = -1},
        {.a = "android", .b = "Docker", .order = -1},
        {.a = "Rust", .b = "rust", .order = 0},
        {.a = "AI coding tools", .b = "Android", .order = -1},
        {.a = "Xcode", .b = "Node packages", .order = 1},
        {.a = "é", .b = "f", .order = -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int order = UnicodeText::standardCompare(c.a, c.b);
        // Reduces the result to -1, 0 or 1, so only its sign is compared.
        EXPECT_EQ((order > 0) - (order < 0), c.order);
    }
}

} // namespace
} // namespace kelvarin
