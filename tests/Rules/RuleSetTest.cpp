/*
 * Checks how the built-in table becomes a RuleSet and how the set answers questions about paths.
 * Building drops rules whose version requirement fails and splits the rest into selection, object
 * and plain cleanup rules. Patterns are then resolved against home, temporary folder and root
 * before a path is compared, which is why the path checks take the set as an argument. The counts
 * are fixed on purpose: adding or removing a built-in rule means updating them here. The last
 * cases cover the enumerations' names and the rules' own properties.
 */
#include "Rules/RuleSet.h"

#include "Rules/BuiltinCleanupRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

// Keeps the order of the rules, so comparing the result checks order as well as content.
std::vector<std::string> ids(const std::vector<CleanupRule>& rules) {
    std::vector<std::string> result;
    for (const auto& rule : rules)
        result.push_back(rule.id);
    return result;
}

TEST(RuleSet, BuiltInSplitsTheCleanupTableInTableOrder) {
    const auto set = RuleSet::builtIn("/home/ann", std::nullopt);
    EXPECT_EQ(set.cleanupRules.size(), 42u);
    EXPECT_EQ(ids(set.selectionRules), (std::vector<std::string>{"files.user-picked", "explorer.user-picked",
                                                                 "duplicates.extra-copy"}));
    EXPECT_EQ(ids(set.objectRules),
              (std::vector<std::string>{"llm.ollama-model", "docker.stopped-container",
                                        "docker.unused-volume", "docker.unused-image", "docker.build-cache",
                                        "homebrew.old-versions", "xcode.unused-runtime"}));
    EXPECT_EQ(set.categoryRules.size(), 15u);
    EXPECT_EQ(set.footprintRules.size(), 17u);
    EXPECT_EQ(set.systemDataRules.size(), 6u);
    EXPECT_EQ(set.root, "/");
    EXPECT_EQ(set.home, "/home/ann");
    // Table order survives the split.
    const auto all = ids(builtinCleanupRules());
    const auto plain = ids(set.cleanupRules);
    // Each plain rule is replaced by its index in the full table. Rising indexes show that the
    // relative order held although selection and object rules were taken out from between.
    std::vector<std::size_t> positions;
    for (const auto& id : plain) {
        positions.push_back(static_cast<std::size_t>(std::find(all.begin(), all.end(), id) - all.begin()));
    }
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_NE(std::find(plain.begin(), plain.end(), "xcode.derived-data"), plain.end());
}

// The derived-data rule needs 26.0.0 or later: 25.6.0 loses it, while 27.1.0 keeps it, so the test
// is not for one exact version.
TEST(RuleSet, DropsRulesWhoseVersionRequirementFails) {
    const auto on = [](SystemVersion version) {
        const auto set = RuleSet::builtIn("/h", std::nullopt, version);
        const auto plain = ids(set.cleanupRules);
        return std::find(plain.begin(), plain.end(), "xcode.derived-data") != plain.end();
    };
    EXPECT_FALSE(on({25, 6, 0}));
    EXPECT_TRUE(on({26, 0, 0}));
    // Linux has no such version of its own: the rules see the target version, so every rule is active.
    EXPECT_EQ(SystemVersion::running(), (SystemVersion{26, 0, 0}));
    EXPECT_EQ(RuleSet::builtIn("/h", std::nullopt, SystemVersion::running()).cleanupRules.size(), 42u);
    EXPECT_TRUE(on({27, 1, 0}));
    // One fewer than the full 42, so no other plain cleanup rule depends on the step from 25.9.9
    // to 26.
    EXPECT_EQ(RuleSet::builtIn("/h", std::nullopt, {25, 9, 9}).cleanupRules.size(), 41u);
}

// Major decides first, then minor, then patch: 25.9.9 is lower than 26.0.0 despite its larger
// minor and patch numbers. The boundary version itself satisfies atLeast, atMost and exactly, but
// neither above nor below.
TEST(VersionRequirement, ComparesMajorMinorPatch) {
    using C = VersionRequirement::Comparison;
    struct Case {
        C comparison;
        SystemVersion running;
        bool holds;
    };
    const SystemVersion v26{26, 0, 0};
    const Case cases[] = {
        {C::atLeast, {26, 0, 0}, true}, {C::atLeast, {26, 1, 0}, true}, {C::atLeast, {25, 9, 9}, false},
        {C::above, {26, 0, 0}, false},  {C::above, {26, 0, 1}, true},   {C::atMost, {26, 0, 0}, true},
        {C::atMost, {26, 0, 1}, false}, {C::exactly, {26, 0, 0}, true}, {C::exactly, {26, 0, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(name(c.comparison)) + " " + std::to_string(c.running.major) + "." +
                     std::to_string(c.running.minor) + "." + std::to_string(c.running.patch));
        EXPECT_EQ((VersionRequirement{c.comparison, v26}.holds(c.running)), c.holds);
    }
    EXPECT_TRUE((VersionRequirement{C::below, {26, 1, 0}}.holds({26, 0, 9})));
    EXPECT_FALSE((VersionRequirement{C::below, {26, 1, 0}}.holds({26, 1, 0})));
}

// The selection is looked at first and a rule lands in one list only; otherwise the same id would
// show up in two places.
TEST(RuleSet, RuleWithSelectionAndObjectsIsOnlyASelectionRule) {
    CleanupRule both;
    both.id = "x.both";
    both.selection = RuleSelection::user;
    both.objects = ToolObjectKind::ollamaModel;
    const auto set = RuleSet::make({both}, {}, {}, {}, "/h", std::nullopt, kRuleSystemVersion);
    EXPECT_EQ(set.selectionRules.size(), 1u);
    EXPECT_TRUE(set.objectRules.empty());
    EXPECT_TRUE(set.cleanupRules.empty());
}

// The two pages divide the 42 cleanup rules into 12 and 30, and all seven object rules belong to
// the developer page. Selection rules are kept on the system page as well, since user picks are
// not tied to a page.
TEST(RuleSet, FilteredKeepsOnePagesRulesAndEverySelectionRule) {
    const auto set = RuleSet::builtIn("/h", std::nullopt);
    const auto system = set.filtered(RuleModule::system);
    EXPECT_EQ(system.cleanupRules.size(), 12u);
    EXPECT_TRUE(system.objectRules.empty());
    EXPECT_EQ(system.selectionRules.size(), 3u);
    const auto developer = set.filtered(RuleModule::developer);
    EXPECT_EQ(developer.cleanupRules.size(), 30u);
    EXPECT_EQ(developer.objectRules.size(), 7u);
    EXPECT_EQ(developer.categoryRules, set.categoryRules);
}

// The lookup covers the selection list alone: the id of a plain cleanup rule gives null, and so
// does any lookup in an empty set. Callers must check before using the result.
TEST(RuleSet, SelectionRulesAreFoundByIdOnly) {
    const auto set = RuleSet::builtIn("/h", std::nullopt);
    ASSERT_NE(set.filesUserPicked(), nullptr);
    EXPECT_EQ(set.filesUserPicked()->id, "files.user-picked");
    ASSERT_NE(set.duplicatesExtraCopy(), nullptr);
    EXPECT_EQ(set.duplicatesExtraCopy()->confidence, Confidence::high);
    EXPECT_EQ(set.selectionRule("caches.chrome"), nullptr);
    EXPECT_EQ(RuleSet::empty().explorerUserPicked(), nullptr);
    ASSERT_NE(CleanupRule::explorerUserPicked(set), nullptr);
    EXPECT_EQ(CleanupRule::explorerUserPicked(set)->id, "explorer.user-picked");
    EXPECT_EQ(CleanupRule::filesUserPicked(RuleSet::empty()), nullptr);
    // Selection rules match no path here; their items come from what was picked, not from a place
    // on disk.
    for (const auto& rule : set.selectionRules) {
        EXPECT_FALSE(set.ruleMatches(rule, "/h/Downloads/x")) << rule.id;
    }
}

// The root is put in front of the expanded home, so ~/Library has the five components Volumes,
// Disk, the two of the home, and Library. Absolute paths get the same prefix.
TEST(RuleSet, ResolvesAgainstHomeTemporaryAndRoot) {
    const auto set =
        RuleSet::builtIn("/Users/ann", std::string("/private/var/folders/ab/T")).rooted("/Volumes/Disk");
    const auto pattern = set.pattern("~/Library");
    ASSERT_TRUE(pattern);
    ASSERT_EQ(pattern->components.size(), 5u);
    EXPECT_EQ(pattern->components[0].name, "Volumes");
    EXPECT_EQ(pattern->components[4].name, "Library");
    EXPECT_EQ(set.resolve("~/Library"), "/Volumes/Disk/Users/ann/Library");
    EXPECT_EQ(set.resolve("/opt/homebrew"), "/Volumes/Disk/opt/homebrew");
    // The relative path is skipped instead of failing the whole list. The $TMPDIR entry counts
    // only because this set was given a temporary folder; the next line has none and gets nothing.
    EXPECT_EQ(set.patterns({"~/a", "relative", "$TMPDIR/x"}).size(), 2u);
    EXPECT_EQ(RuleSet::builtIn("/h", std::nullopt).patterns({"$TMPDIR/x"}).size(), 0u);
}

TEST(RuleSet, CleanupRuleMatchesThroughItsResolvedPaths) {
    const auto set = RuleSet::builtIn("/home/ann", std::nullopt);
    // Returns a copy of the rule. The id has to be among the cleanup rules, because the search
    // result is dereferenced directly.
    const auto find = [&](const char* id) {
        return *std::find_if(set.cleanupRules.begin(), set.cleanupRules.end(),
                             [&](const CleanupRule& r) { return r.id == id; });
    };
    // The rule finds node_modules at different depths below Projects, but not under Downloads.
    EXPECT_TRUE(set.ruleMatches(find("node.project-modules"), "/home/ann/Projects/app/node_modules"));
    EXPECT_TRUE(set.ruleMatches(find("node.project-modules"), "/home/ann/Projects/a/b/node_modules"));
    EXPECT_FALSE(set.ruleMatches(find("node.project-modules"), "/home/ann/Downloads/node_modules"));
    // No temporary folder: none of the rule's paths parses, so it matches nothing.
    EXPECT_FALSE(find("temporary.user-items").matchesWholePath("/tmp/x", set));
    EXPECT_FALSE(find("temporary.user-items").mayContainMatch("/tmp", set));
    // Two questions are told apart from here on. matchesWholePath is true for the rule's exact
    // place, not for anything below or above it. mayContainMatch is also true for folders leading
    // there, so a walk can use it to decide whether to descend.
    EXPECT_TRUE(find("caches.chrome").matchesWholePath("/home/ann/Library/Caches/Google/Chrome", set));
    EXPECT_FALSE(
        find("caches.chrome").matchesWholePath("/home/ann/Library/Caches/Google/Chrome/Default", set));
    // A folder above the rule's place is on the way to it, not the place itself.
    EXPECT_FALSE(find("caches.chrome").matchesWholePath("/home/ann/Library/Caches", set));
    EXPECT_TRUE(find("caches.chrome").mayContainMatch("/home/ann/Library/Caches", set));
    EXPECT_TRUE(find("caches.chrome").mayContainMatch("/home/ann/Library/Caches/Google/Chrome", set));
    EXPECT_FALSE(find("caches.chrome").mayContainMatch("/home/ann/Documents", set));
    const auto& systemData = set.systemDataRules.front();
    // The same descent question for system data rules: folders on the way to the place say yes, a
    // branch beside it says no.
    EXPECT_TRUE(set.mayContainPlace(systemData, "/"));
    EXPECT_TRUE(systemData.mayContainPlace("/home/ann", set));
    EXPECT_FALSE(systemData.mayContainPlace("/home/ann/Library/Caches", set));
}

// Names must match to the letter; a different case, a trailing space or an empty text gives no
// value instead of a near match.
TEST(RuleEnumerations, ReadOnlyTheirExactCaseNames) {
    EXPECT_EQ(parse<Risk>("low"), Risk::low);
    EXPECT_EQ(parse<Risk>("protected"), Risk::protected_);
    for (const char* wrong : {"Low", "LOW", "low ", ""}) {
        EXPECT_FALSE(parse<Risk>(wrong)) << wrong;
    }
    EXPECT_EQ(parse<RuleAction>("moveToTrash"), RuleAction::moveToTrash);
    EXPECT_FALSE(parse<RuleAction>("move_to_trash"));
    EXPECT_FALSE(parse<RuleAction>("MoveToTrash"));
    EXPECT_EQ(parse<DataCategory>("appData"), DataCategory::appData);
    EXPECT_FALSE(parse<DataCategory>("AppData"));
    // Goes through all kinds, so a new one whose name cannot be read back, or repeats another's,
    // fails here.
    for (const auto kind : enumCases<ToolObjectKind>()) {
        EXPECT_EQ(parse<ToolObjectKind>(name(kind)), kind);
    }
    EXPECT_FALSE(isFolder(ToolObjectKind::simulatorRuntime));
    EXPECT_TRUE(isFolder(ToolObjectKind::simulatorTestSet));
    EXPECT_TRUE(isDocker(ToolObjectKind::dockerBuildCache));
    EXPECT_FALSE(isDocker(ToolObjectKind::homebrewFormula));
}

// Both lists are collected in table order, so moving one of the unconditionally cleanable rules
// within the table changes the expected list as well.
TEST(CleanupRule, TierAndConditions) {
    const auto set = RuleSet::builtIn("/h", std::nullopt);
    std::vector<std::string> safe;
    std::vector<std::string> conditional;
    for (const auto& rule : builtinCleanupRules()) {
        if (rule.isSafeToClean())
            safe.push_back(rule.id);
        if (rule.hasConditions())
            conditional.push_back(rule.id);
    }
    EXPECT_EQ(safe, (std::vector<std::string>{"homebrew.downloads", "caches.chrome", "caches.firefox",
                                              "caches.edge", "caches.brave", "caches.vscode",
                                              "logs.diagnostic-reports", "xcode.derived-data"}));
    EXPECT_EQ(conditional.size(), 12u);
    // The two rules differ in their version alone, which shows that equality takes the version
    // into account.
    CleanupRule a = set.cleanupRules.front();
    CleanupRule b = a;
    b.version = a.version + 1;
    EXPECT_NE(a, b);
}

} // namespace
} // namespace kelvarin
