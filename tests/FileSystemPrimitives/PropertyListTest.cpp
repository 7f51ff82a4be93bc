/*
 * Builds property lists nested to a chosen depth, as XML text and as binary bytes, and checks that
 * parsing accepts the greatest permitted depth and refuses one level more. The binary builder can
 * also share or loop its references, so depth is tested apart from the number of paths. The last
 * test carries the same refusal up to reading a bundle from disk.
 */
#include "FileSystemPrimitives/PropertyList.h"
#include "FileSystemPrimitives/BundleInfo.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

// The innermost string adds no level: `levels` counts arrays alone. The array tag inside the
// comment must not count either, or the case exactly at the bound would be refused.
std::string xmlNest(std::size_t levels) {
    std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- <array> in a comment is no array -->
<plist version="1.0">)";
    for (std::size_t i = 0; i < levels; ++i)
        text += "<array>";
    text += "<string>x</string>";
    for (std::size_t i = 0; i < levels; ++i)
        text += "</array>";
    return text + "</plist>\n";
}

// Writes the lowest `size` bytes of `value`, highest first: value 1 in size 4 gives 00 00 00 01.
// `size` must not exceed 8, since a wider shift of a 64-bit value is undefined.
void appendBigEndian(std::string& bytes, std::uint64_t value, std::size_t size) {
    for (std::size_t i = size; i-- > 0;)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A binary list of `levels` arrays, each holding `fanOut` references to the next one (so
// references are shared when fanOut > 1); the innermost array is empty. `loop` makes the
// innermost refer back to the outermost.
std::string binaryNest(std::size_t levels, std::size_t fanOut = 1, bool loop = false) {
    // Four bytes, because object numbers near 100,000 do not fit in two.
    constexpr std::size_t referenceSize = 4;
    std::string bytes = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (std::size_t i = 0; i < levels; ++i) {
        offsets.push_back(bytes.size());
        const bool last = i + 1 == levels;
        if (last && !loop) {
            bytes.push_back(static_cast<char>(0xA0));
            continue;
        }
        // The low four bits hold the element count, so `fanOut` must stay below 15, which the
        // format reserves for a longer count.
        bytes.push_back(static_cast<char>(0xA0 | fanOut));
        for (std::size_t k = 0; k < fanOut; ++k)
            appendBigEndian(bytes, last ? 0 : i + 1, referenceSize);
    }
    // With two levels and one reference each, the arrays start at 8 and 13 and the table at 14.
    const std::uint64_t table = bytes.size();
    for (const std::uint64_t offset : offsets)
        appendBigEndian(bytes, offset, 8);
    // The trailer must be exactly 32 bytes at the very end, as readers locate it from there: 6 + 1
    // + 1 + 3 × 8.
    bytes.append(6, '\0');
    bytes.push_back(8);
    bytes.push_back(static_cast<char>(referenceSize));
    appendBigEndian(bytes, levels, 8);
    appendBigEndian(bytes, 0, 8);
    appendBigEndian(bytes, table, 8);
    return bytes;
}

TEST(PropertyList, RefusesNestingDeeperThanTheBoundBeforeTheParserSeesIt) {
    // The parser recurses per level: the two deepest cases crashed the program when they reached it.
    struct Case {
        const char* name;
        std::string bytes;
        bool parses;
    };
    const std::size_t bound = PropertyList::maximumNesting;
    const Case cases[] = {
        {.name = "XML at the bound", .bytes = xmlNest(bound), .parses = true},
        {.name = "XML one past the bound", .bytes = xmlNest(bound + 1), .parses = false},
        {.name = "XML 200,000 deep", .bytes = xmlNest(200'000), .parses = false},
        {.name = "binary at the bound", .bytes = binaryNest(bound), .parses = true},
        {.name = "binary one past the bound", .bytes = binaryNest(bound + 1), .parses = false},
        {.name = "binary 100,000 deep", .bytes = binaryNest(100'000), .parses = false},
        {.name = "binary that refers back to itself", .bytes = binaryNest(3, 1, true), .parses = false},
        {.name = "JSON 100,000 deep",
         .bytes = std::string(100'000, '[') + std::string(100'000, ']'),
         .parses = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PropertyList::parse(c.bytes).has_value(), c.parses);
    }
}

TEST(PropertyList, MeasuresSharedReferencesOnceEach) {
    // Two references per level to the same next array: followed naively, 2^60 visits.
    EXPECT_TRUE(PropertyList::nestsAtMost(binaryNest(60, 2), 60));
    // Together with the line above this pins the measure at exactly 60, so the empty innermost
    // array counts as a level.
    EXPECT_FALSE(PropertyList::nestsAtMost(binaryNest(60, 2), 59));
    EXPECT_FALSE(PropertyList::nestsAtMost(binaryNest(100'000, 2), 256));
}

TEST(BundleInfo, ABundleWithADeeplyNestedInfoListIsUnreadable) {
    test::TempTree tree;
    tree.text("Deep.app/Contents/Info.plist", xmlNest(200'000));
    tree.text("Flat.app/Contents/Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>org.example.flat</string>
<key>Nested</key><array><array><dict/></array></array></dict></plist>
)");
    EXPECT_EQ(BundleInfo::read(tree.path("Deep.app").string()), std::nullopt);
    const auto flat = BundleInfo::read(tree.path("Flat.app").string());
    // Stops here on an empty result, which the next line would otherwise dereference.
    ASSERT_TRUE(flat.has_value());
    EXPECT_EQ(flat->identifier, "org.example.flat");
}

} // namespace
} // namespace kelvarin
