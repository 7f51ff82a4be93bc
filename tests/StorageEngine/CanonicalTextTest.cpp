/*
 * Checks that valid UTF-8 is compared by canonical equivalence and anything else byte by byte, and
 * that the keys agree with the comparison.
 */
#include "StorageEngine/CanonicalText.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvarin {
namespace {

TEST(CanonicalText, ValidTextComparesUnderCanonicalEquivalenceAndInvalidBytesExactly) {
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
        // One bad byte makes the whole text exact bytes, its valid part included.
        {.a = "cafe\xCC\x81\xFF", .b = "caf\xC3\xA9\xFF", .equivalent = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        // Equivalence must hold in both directions, and two keys must be equal exactly when the
        // texts are equivalent, so that a lookup by key gives the same answer as a comparison.
        EXPECT_EQ(CanonicalText::equivalent(c.a, c.b), c.equivalent);
        EXPECT_EQ(CanonicalText::equivalent(c.b, c.a), c.equivalent);
        EXPECT_EQ(CanonicalText::key(c.a) == CanonicalText::key(c.b), c.equivalent);
    }
}

TEST(CanonicalText, KeysAreTheComposedFormAndLeaveInvalidBytesAsTheyAre) {
    EXPECT_EQ(CanonicalText::key("cafe\xCC\x81"), "caf\xC3\xA9");
    // The trailing bad byte keeps the accent from being composed, though the part before it is
    // valid.
    EXPECT_EQ(CanonicalText::key("cafe\xCC\x81\xFF"), "cafe\xCC\x81\xFF");
    EXPECT_EQ(CanonicalText::key("plain"), "plain");
}

} // namespace
} // namespace kelvarin
