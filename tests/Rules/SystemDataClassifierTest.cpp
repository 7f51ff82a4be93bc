/*
 * Checks how SystemDataClassifier splits bytes between nested places, using trees built in memory.
 * Each place reports its full size and its own bytes, which leave out the places directly inside
 * it, so nested data is not counted twice.
 */
#include "Rules/SystemDataClassifier.h"

#include "RulesTreeFixture.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using test::RulesTreeFixture;

TEST(SystemDataClassifier, NetsOutDirectlyNestedPlacesOnly) {
    const SystemDataClassifier classifier(RuleSet::builtIn("/Users/ann", std::nullopt));
    const auto tree = RulesTreeFixture("/Users/ann")
                          .file("Library/Preferences/p", 40)
                          .file("Library/Caches/c", 10)
                          .file("Library/Logs/l", 5)
                          .file("Documents/d", 99)
                          .build();
    const auto result = classifier.classify(tree);
    ASSERT_EQ(result.places.size(), 3u);
    EXPECT_EQ(result.places[0].rule.id, "systemdata.app-data");
    // The full size is 40 + 10 + 5 = 55; taking out caches and logs leaves 40. Documents belongs
    // to none of the three places.
    EXPECT_EQ(result.places[0].size, 55);
    EXPECT_EQ(result.places[0].bytes, 40);
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(result.places[i].bytes, result.places[i].size);
    }
    // The rules were made for another home, so a tree rooted at /srv has no places.
    EXPECT_TRUE(classifier.classify(RulesTreeFixture("/srv").file("x", 1).build()).places.empty());
}

TEST(SystemDataClassifier, ThreeLevelsTakeEachOutOfItsDirectParent) {
    SystemDataRule a{
        "systemdata.a", SystemDataRule::Part::appData, {"/r/a"}, "", SystemDataRule::Action::none};
    SystemDataRule b{
        "systemdata.b", SystemDataRule::Part::caches, {"/r/a/b"}, "", SystemDataRule::Action::none};
    SystemDataRule c{
        "systemdata.c", SystemDataRule::Part::logs, {"/r/a/b/c"}, "", SystemDataRule::Action::none};
    const auto rules = RuleSet::make({}, {}, {}, {a, b, c}, "/h", std::nullopt, kRuleSystemVersion);
    const auto tree = RulesTreeFixture("/r").file("a/x", 70).file("a/b/y", 20).file("a/b/c/z", 10).build();
    const auto places = SystemDataClassifier(rules).classify(tree).places;
    ASSERT_EQ(places.size(), 3u);
    // The sizes are 100, 30 and 10, so the own bytes are 100 - 30, 30 - 10 and 10. Taking the
    // innermost place out of the outermost as well would give 60 here.
    EXPECT_EQ(places[0].bytes, 70);
    EXPECT_EQ(places[1].bytes, 20);
    EXPECT_EQ(places[2].bytes, 10);
}

} // namespace
} // namespace kelvarin
