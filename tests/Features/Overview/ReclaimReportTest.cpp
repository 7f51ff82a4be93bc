/*
 * Builds small scan trees under "/r", matches hand-written cleanup rules against them and checks
 * the report that comes out: which places are kept, how groups are ordered and tiered, where
 * labels and marks land, and what is left once paths have moved. Each test goes through reportOf,
 * which wraps the rules in a RuleSet and hands them to ReclaimReport::build. Marks and label tags
 * are keyed by node, so node ids are looked up in the same tree the report was built from.
 */
#include "Features/Overview/ReclaimReport.h"

#include "tests/Rules/RulesTreeFixture.h"

#include <gtest/gtest.h>

#include <map>

namespace kelvarin {
namespace {

using test::RulesTreeFixture;

// The defaults describe a rule that ends in the safe tier (low risk, high confidence, move to
// trash), so a test spells out just the property it varies.
CleanupRule rule(std::string id, std::string path, Risk risk = Risk::low,
                 RuleAction action = RuleAction::moveToTrash, Confidence confidence = Confidence::high) {
    CleanupRule r;
    r.id = std::move(id);
    r.paths = {std::move(path)};
    r.risk = risk;
    r.confidence = confidence;
    r.action = action;
    return r;
}

// The "/r" given to the rule set is the root the trees are built with, so that rule paths and tree
// paths line up. The last argument comes out as the report's isLowerBound.
ReclaimReport reportOf(const ScanTree& tree, const std::vector<CleanupRule>& rules, bool lower = false) {
    return ReclaimReport::build(tree,
                                RuleSet::make(rules, {}, {}, {}, "/r", std::nullopt, kRuleSystemVersion),
                                MatchContext::standard(), lower);
}

// rule id -> entry paths
std::map<std::string, std::vector<std::string>> placesOf(const ReclaimReport& report) {
    // The map sorts by rule id and so hides the order of the groups, which needs its own check.
    // Entries within a group keep their report order.
    std::map<std::string, std::vector<std::string>> places;
    for (const auto& group : report.groups)
        for (const auto& entry : group.entries)
            places[group.rule->id].push_back(entry.path);
    return places;
}

TEST(ReclaimReport, KeepsOnlyMatchesTheTrayCouldMove) {
    // The two 9000-byte folders would lead the report if size alone decided. The 50 bytes in cloud
    // are dataless, zero holds nothing, and one has a single byte, the least that still counts.
    // outer adds up to 70 + 30 = 100.
    const auto tree = RulesTreeFixture("/r")
                          .file("protected/a", 9000)
                          .file("tool/a", 9000)
                          .file("cloud/a", 50, 0, NodeFlags::dataless)
                          .folder("zero")
                          .file("one/a", 1)
                          .file("outer/inner/a", 70)
                          .file("outer/b", 30)
                          .build();
    const auto report =
        reportOf(tree, {rule("r.protected", "/r/protected", Risk::protected_),
                        rule("r.tool", "/r/tool", Risk::low, RuleAction::toolCommand),
                        rule("r.cloud", "/r/cloud/a"), rule("r.zero", "/r/zero"), rule("r.one", "/r/one"),
                        rule("r.outer", "/r/outer"), rule("r.inner", "/r/outer/inner")});
    // r.inner matches a folder inside the place r.outer already covers, so its 70 bytes are
    // reported once, under the outer rule.
    EXPECT_EQ(placesOf(report), (std::map<std::string, std::vector<std::string>>{{"r.one", {"/r/one"}},
                                                                                 {"r.outer", {"/r/outer"}}}));
    EXPECT_EQ(report.groups.front().rule->id, "r.outer") << "largest first";
    EXPECT_FALSE(report.isLowerBound);
    EXPECT_TRUE(reportOf(tree, {}, true).isLowerBound);
    // The lower-bound flag takes part in equality: a build without rules equals empty() while the
    // flag is off and differs once it is on.
    EXPECT_EQ(reportOf(tree, {}), ReclaimReport::empty());
    EXPECT_NE(reportOf(tree, {}, true), ReclaimReport::empty());
}

TEST(ReclaimReport, EqualTotalsGoByRuleIDAndTiersDecideMarks) {
    // a and b tie at 40 bytes, so the rule id has to decide, although r.b is passed first.
    const auto tree = RulesTreeFixture("/r").file("b/x", 40).file("a/x", 40).file("c/x", 10).build();
    const auto report =
        reportOf(tree, {rule("r.b", "/r/b"), rule("r.a", "/r/a", Risk::review),
                        rule("r.c", "/r/c", Risk::low, RuleAction::moveToTrash, Confidence::medium)});
    ASSERT_EQ(report.groups.size(), 3u);
    EXPECT_EQ(report.groups[0].rule->id, "r.a");
    EXPECT_EQ(report.groups[1].rule->id, "r.b");
    EXPECT_EQ(report.groups[0].tier(), ReclaimReport::Tier::check);
    EXPECT_EQ(report.groups[1].tier(), ReclaimReport::Tier::safe);
    EXPECT_EQ(report.groups[2].tier(), ReclaimReport::Tier::check) << "medium confidence";
    // Just r.b counts here: the 40 bytes of r.a and the 10 of r.c are in the check tier.
    EXPECT_EQ(report.safeBytes(), 40);
    const auto marks = report.marks();
    EXPECT_EQ(marks.at(RulesTreeFixture::find(tree, "a")), CityMark::dashed);
    EXPECT_EQ(marks.at(RulesTreeFixture::find(tree, "b")), CityMark::solid);

    const auto checkOnly = reportOf(tree, {rule("r.a", "/r/a", Risk::review)});
    EXPECT_EQ(checkOnly.safeBytes(), 0);
}

TEST(ReclaimReport, LabelsStandOnASharedParentOrOnEachEntry) {
    const auto tree = RulesTreeFixture("/r")
                          .file("p/one.log", 10)
                          .file("p/two.log", 20)
                          .file("p/three.log", 30)
                          .file("q/four.log", 5)
                          .file("s/single.log", 7)
                          .build();
    const NodeID p = RulesTreeFixture::find(tree, "p");
    // All three matches lie directly in p, so they share one label there with their sum, 10 + 20 +
    // 30 = 60.
    const auto shared = reportOf(tree, {rule("r.logs", "/r/p/*.log")});
    ASSERT_EQ(shared.groups.size(), 1u);
    EXPECT_EQ(shared.groups[0].labelPlaces(), (std::vector<std::pair<NodeID, std::int64_t>>{{p, 60}}));
    const auto tags = shared.markTags();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags.at(p), (CityMarkTag{60, CityMark::solid}));
    EXPECT_FALSE(shared.marks().contains(p)) << "the label's folder carries no mark";

    // The five files lie in three different folders, so there is no shared parent and each entry
    // gets its own label.
    const auto scattered = reportOf(tree, {rule("r.logs", "/r/*/*.log")});
    ASSERT_EQ(scattered.groups.size(), 1u);
    EXPECT_EQ(scattered.groups[0].labelPlaces().size(), 5u);

    // A lone entry is labelled on itself, not on its parent s.
    const auto single = reportOf(tree, {rule("r.single", "/r/s/single.log")});
    EXPECT_EQ(single.groups[0].labelPlaces(), (std::vector<std::pair<NodeID, std::int64_t>>{
                                                  {RulesTreeFixture::find(tree, "s/single.log"), 7}}));
}

TEST(ReclaimReport, RemovingMovedDropsPlacesAtOrBelowAMovedPath) {
    const auto tree =
        RulesTreeFixture("/r").file("cache/a", 10).file("cache-old/b", 20).file("logs/c", 30).build();
    // The pattern matches both cache and cache-old, giving one group two entries of which one can
    // go while the other stays.
    const auto report = reportOf(tree, {rule("r.cache", "/r/cache*"), rule("r.logs", "/r/logs")}, true);
    ASSERT_EQ(placesOf(report).at("r.cache").size(), 2u);
    EXPECT_EQ(report.removingMoved({}), report);

    // "/r/cache" is also a plain string prefix of "/r/cache-old", so paths must be compared by
    // whole components.
    const auto moved = report.removingMoved({"/r/cache", "/r/logs/c"});
    EXPECT_EQ(placesOf(moved), (std::map<std::string, std::vector<std::string>>{{"r.cache", {"/r/cache-old"}},
                                                                                {"r.logs", {"/r/logs"}}}))
        << "a lookalike prefix stays; a file moved out of a place keeps the place";
    EXPECT_TRUE(moved.isLowerBound);
    EXPECT_EQ(moved.tree, report.tree);

    // The moved path lies above every place. A group that loses its last entry is dropped, not
    // kept empty.
    const auto emptied = report.removingMoved({"/r"});
    EXPECT_TRUE(emptied.groups.empty());
}

} // namespace
} // namespace kelvarin
