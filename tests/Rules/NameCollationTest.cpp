/*
 * Checks that two ways of ordering file names agree: comparing a pair directly, and comparing sort
 * keys built from each name on its own. One test runs pairs with known answers through both ways,
 * and the other sorts a mixed list by each and expects the same sequence.
 */
#include "Rules/NameCollation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

TEST(NameCollation, OrdersAsAFileBrowserDoes) {
    struct Case {
        const char* a;
        const char* b;
        std::weak_ordering order;
    };
    const Case cases[] = {
        {.a = "a", .b = "B", .order = std::weak_ordering::less},
        {.a = "B", .b = "a", .order = std::weak_ordering::greater},
        {.a = "file2", .b = "file10", .order = std::weak_ordering::less},
        {.a = "Photos", .b = "photos", .order = std::weak_ordering::equivalent}, // case ignored
        {.a = "cafe", .b = "caf\xC3\xA9", .order = std::weak_ordering::less},    // accents count
        {.a = "caf\xC3\xA9", .b = "cafe\xCC\x81", .order = std::weak_ordering::equivalent},
        {.a = "x\xFF", .b = "x\xFE", .order = std::weak_ordering::equivalent}, // both read U+FFFD
        {.a = "", .b = "a", .order = std::weak_ordering::less},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(NameCollation::compare(c.a, c.b), c.order);
        const std::string ka = NameCollation::key(c.a);
        const std::string kb = NameCollation::key(c.b);
        // <=> binds tighter than ==, so this reads (ka <=> kb) == 0: the keys are equal exactly
        // when the names are equivalent. "Photos" and "photos" need the same key, "cafe" and
        // "caf\xC3\xA9" different ones.
        EXPECT_EQ(ka <=> kb == 0, c.order == std::weak_ordering::equivalent);
        if (c.order != std::weak_ordering::equivalent) {
            EXPECT_EQ(ka < kb, c.order == std::weak_ordering::less);
        }
    }
}

TEST(NameCollation, KeysSortManyNamesAsTheComparisonDoes) {
    std::vector<std::string> names{"file10", "File1",   "zeta", "alpha", "file2",
                                   "Alpha2", "alpha10", "_x",   "9"};
    std::vector<std::string> byCompare = names;
    // A stable sort keeps equivalent names in input order, so a tie would fall the same way in
    // both lists and they can be compared whole.
    std::ranges::stable_sort(byCompare,
                             [](const auto& a, const auto& b) { return NameCollation::compare(a, b) < 0; });
    std::vector<std::string> byKey = names;
    std::ranges::stable_sort(
        byKey, [](const auto& a, const auto& b) { return NameCollation::key(a) < NameCollation::key(b); });
    EXPECT_EQ(byKey, byCompare);
    // Agreement alone would also hold if both orders were wrong alike, so the expected places of
    // 1, 2 and 10 are pinned separately.
    EXPECT_LT(std::ranges::find(byKey, "File1") - byKey.begin(),
              std::ranges::find(byKey, "file2") - byKey.begin());
    EXPECT_LT(std::ranges::find(byKey, "file2") - byKey.begin(),
              std::ranges::find(byKey, "file10") - byKey.begin());
}

} // namespace
} // namespace kelvarin
