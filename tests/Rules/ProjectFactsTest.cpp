/*
 * Checks how project activity and file age are turned into verdicts. The policy cases cover how
 * limits and folder lists are cleaned up and compared; the context cases file one fact under one
 * node and read the verdict back through projectMatch. Retention is judged directly from a class,
 * a date and a policy. The last case builds a small scan tree and asks for the newest change below
 * a folder, which is the kind of date a project fact carries. Boundaries are probed one second
 * apart, so a changed comparison sign shows up at once.
 */
#include "Rules/MatchContext.h"
#include "Rules/ProjectRequirement.h"
#include "Rules/RetentionMatch.h"

#include "RulesTreeFixture.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kelvarin {
namespace {

using namespace std::chrono_literals;
using Date = std::chrono::system_clock::time_point;
using test::RulesTreeFixture;

// With the same offset, two results differ by a whole number of days: day(100) less day(70) is
// exactly 30 x 86,400 = 2,592,000 s. The boundary cases rely on this.
Date day(std::int64_t n, std::chrono::seconds offset = 12h) {
    return Date(std::chrono::seconds(n * 86'400) + offset);
}

// The fact is filed under the candidate node, the one a rule matched, while the fact itself names
// the project's folder. Retention and ignored folders keep their defaults.
MatchContext contextWith(const ProjectFact& fact, NodeID node, InactivityPolicy policy, Date asOf) {
    MatchContext context;
    context.facts.byCandidate.emplace(node, fact);
    context.policy = std::move(policy);
    context.asOf = asOf;
    return context;
}

// Both 0 and -5 days are raised to 1. A keep-active entry must end later than the given date: the
// one ending exactly at noon is dropped, the one ending a second later stays.
TEST(InactivityPolicy, MakeClampsDaysAndDropsExpiredKeepActive) {
    const Date noon = day(10);
    EXPECT_EQ(InactivityPolicy::make(noon, 0, {}, {}).days, 1);
    EXPECT_EQ(InactivityPolicy::make(noon, -5, {}, {}).days, 1);
    const auto policy = InactivityPolicy::make(noon, 30, {{"/p/a", noon}, {"/p/b", noon + 1s}}, {});
    EXPECT_FALSE(policy.keepActive.contains("/p/a"));
    EXPECT_TRUE(policy.keepActive.contains("/p/b"));
}

// Coverage goes by whole path components, not by shared characters: p2 starts with p but is a
// sibling, and a parent is not covered by its child.
TEST(InactivityPolicy, IgnoredCoversTheFolderAndBelowOnly) {
    InactivityPolicy policy;
    policy.ignored = {"/Users/ann/p"};
    EXPECT_TRUE(policy.isIgnored("/Users/ann/p"));
    EXPECT_TRUE(policy.isIgnored("/Users/ann/p/sub"));
    EXPECT_FALSE(policy.isIgnored("/Users/ann/p2"));
    EXPECT_FALSE(policy.isIgnored("/Users/ann"));
    // Set on the field directly, so make has not touched the trailing slash and isIgnored has to
    // cope with it.
    policy.ignored = {"/q/"};
    EXPECT_TRUE(policy.isIgnored("/q/x"));
}

// The cutoff is day 100 - 30 = day 70, and only an earlier date counts as inactive.
TEST(MatchContext, ProjectInactivityTurnsAtTheExactDayBoundary) {
    const NodeID node{7};
    const Date asOf = day(100);
    InactivityPolicy policy;
    policy.days = 30;
    struct Case {
        Date lastActivity;
        ProjectUsage usage;
    };
    const Case cases[] = {
        {day(70), ProjectUsage::active},        // exactly days x 86,400 s before: still active
        {day(70) - 1s, ProjectUsage::inactive}, // one second earlier
        {day(99), ProjectUsage::active},
    };
    for (const auto& c : cases) {
        // The project folder (3) and the candidate (7) have different ids on purpose: the folder
        // check below would fail if the lookup key were returned instead.
        const ProjectFact fact{NodeID{3}, "/p/app", "package.json", c.lastActivity};
        const auto match = contextWith(fact, node, policy, asOf).projectMatch(node);
        ASSERT_TRUE(match);
        EXPECT_EQ(match->usage, c.usage);
        EXPECT_EQ(match->inactiveAfterDays, 30);
        EXPECT_EQ(match->folder, NodeID{3});
    }
}

// The same undated fact is judged three times with only the policy changing, so each step shows
// which condition wins.
TEST(MatchContext, IgnoredBeatsKeptActiveWhichBeatsUnknown) {
    const NodeID node{1};
    const Date asOf = day(100);
    InactivityPolicy policy;
    policy.keepActive = {{"/p/app", day(120)}};
    const ProjectFact unknownFact{NodeID{0}, "/p/app", "Cargo.toml", std::nullopt};
    auto kept = contextWith(unknownFact, node, policy, asOf).projectMatch(node);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->usage, ProjectUsage::active);
    EXPECT_EQ(kept->keptActiveUntil, day(120));
    // The keep-active entry is still in place here; ignoring a parent folder overrides it.
    policy.ignored = {"/p"};
    EXPECT_EQ(contextWith(unknownFact, node, policy, asOf).projectMatch(node)->usage, ProjectUsage::ignored);
    EXPECT_EQ(contextWith(unknownFact, node, InactivityPolicy{}, asOf).projectMatch(node)->usage,
              ProjectUsage::unknown);
    // No fact, or a fact without marker: no project match.
    EXPECT_FALSE(MatchContext{}.projectMatch(node));
    // The activity date is present, so only the missing marker can explain the empty result.
    const ProjectFact noMarker{NodeID{0}, "/p/app", std::nullopt, day(1)};
    EXPECT_FALSE(contextWith(noMarker, node, InactivityPolicy{}, asOf).projectMatch(node));
}

TEST(MatchContext, StandardContextJudgesNothingOld) {
    const auto context = MatchContext::standard();
    EXPECT_EQ(context.policy.days, 90);
    EXPECT_EQ(context.retention, RetentionPolicy::standard());
    EXPECT_TRUE(context.ignored.isEmpty());
    // Uses the context's own date: a log from day 0 still comes out recent, so a caller has to set
    // asOf before such a log can turn old.
    EXPECT_EQ(RetentionMatch::judge(RetentionClass::logs, day(0), context.retention, context.asOf).state,
              RetentionState::recent);
}

// For logs the limit is 7 days, so with day 10 as the date the cutoff is day 3. The limit and the
// last change are reported even when the state is unknown.
TEST(RetentionMatch, AgesPerClassWithTheCutoffItselfRecent) {
    const auto policy = RetentionPolicy::standard();
    const Date asOf = day(10);
    struct Case {
        RetentionClass retention;
        std::optional<Date> lastChange;
        RetentionState state;
        std::int64_t days;
    };
    const Case cases[] = {
        {RetentionClass::logs, day(3), RetentionState::recent, 7},
        {RetentionClass::logs, day(3) - 1s, RetentionState::old, 7},
        {RetentionClass::temporary, day(7), RetentionState::recent, 3},
        {RetentionClass::temporary, day(7) - 1s, RetentionState::old, 3},
        {RetentionClass::installers, day(10) - 30 * 24h - 1s, RetentionState::old, 30},
        {RetentionClass::installers, day(10) - 30 * 24h, RetentionState::recent, 30},
        {RetentionClass::logs, std::nullopt, RetentionState::unknown, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(name(c.retention)));
        const auto match = RetentionMatch::judge(c.retention, c.lastChange, policy, asOf);
        EXPECT_EQ(match.state, c.state);
        EXPECT_EQ(match.keptForDays, c.days);
        EXPECT_EQ(match.lastChange, c.lastChange);
    }
    // Zero stays zero here, with no minimum of one day: the cutoff is asOf itself and a change one
    // second before it is already old.
    RetentionPolicy none{0, 0, 0};
    EXPECT_EQ(RetentionMatch::judge(RetentionClass::logs, asOf - 1s, none, asOf).state, RetentionState::old);
}

// The expected 400 comes from the aggregate entry under app/src, later than the file's 300 and the
// folder's 200. The 900 below .git would win if that folder were counted.
TEST(ProjectFacts, LatestChangeSkipsExcludedFoldersButNotUnreadableOnes) {
    const auto tree = RulesTreeFixture("/p", 100)
                          .folder("app", 200)
                          .file("app/src/main.c", 10, 300)
                          .folder("app/node_modules", 0, NodeFlags::unreadable)
                          .file("app/.git/index", 1, 900)
                          .aggregate("app/src", 5, 400)
                          .folder("other", 50)
                          .folder("other/locked", 0, NodeFlags::unreadable)
                          .folder("cut", 60, NodeFlags::interrupted)
                          .build();
    const auto app = RulesTreeFixture::find(tree, "app");
    EXPECT_EQ(ProjectFacts::latestChange(tree, app, ProjectRequirement::excludedNames()),
              Date(std::chrono::seconds(400)));
    EXPECT_FALSE(ProjectFacts::latestChange(tree, app, {})); // node_modules is unreadable and counted now
    // One unreadable folder below is enough to withhold the date, since a newer change could be
    // hidden in it. The interrupted folder gives none either, despite its own date of 60.
    EXPECT_FALSE(ProjectFacts::latestChange(tree, RulesTreeFixture::find(tree, "other"), {}));
    EXPECT_FALSE(ProjectFacts::latestChange(tree, RulesTreeFixture::find(tree, "cut"), {}));
}

} // namespace
} // namespace kelvarin
