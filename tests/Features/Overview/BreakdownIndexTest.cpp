/*
 * Checks how a breakdown index cuts a classified tree into regions by group, and how many bytes a
 * region loses to other regions nested in it. Tests build a small tree, classify it by hand,
 * construct the index from both plus a rule set, and compare its answers with sums that can be
 * done on paper. nestedRegions supplies the shared tree, in which documents, developer data and
 * documents again lie inside one another. The last test runs the same index over a preview, where
 * nodes are addressed by slot and not by NodeID.
 */
#include "Features/Overview/BreakdownIndex.h"
#include "Features/Overview/PreviewBreakdownTree.h"
#include "tests/Features/Overview/BreakdownFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvarin {
namespace {

using test::Classified;
using test::classifyByHand;
using test::RulesTreeFixture;

using ScanIndex = BreakdownIndex<ScanBreakdownTree>;

// Keeps a tree, its classification and its rules together. The classification is keyed by the ids
// of this very tree, so the two belong together and must not be mixed with those of another
// fixture.
struct Indexed {
    ScanTree tree;
    Classification classification;
    RuleSet rules;

    NodeID at(std::string_view path) const { return RulesTreeFixture::find(tree, path); }
    // Builds a new index on each call from the members as they are then, so a test that alters the
    // classification has to do so before calling this.
    ScanIndex index() const { return ScanIndex(ScanBreakdownTree(tree), classification, rules); }
};

// root / Users / Documents (documents) / Project (developer) / Caches (developer)
//      / Users / Documents / Notes (documents, inside developer? no: beside Project)
Indexed nestedRegions(const char* cachesRule = "developer.caches") {
    // The sizes make each sum easy to trace: Documents holds 5 + 20 + 100 + 7 = 132, of which
    // Project has 127 and Inner 7. The 3 and 11 bytes outside Documents leave 14 for other.
    const ScanTree tree = RulesTreeFixture("/")
                              .file("Users/Documents/letter.txt", 5)
                              .file("Users/Documents/Project/src.c", 20)
                              .file("Users/Documents/Project/Caches/blob", 100)
                              .file("Users/Documents/Project/Inner/deep.txt", 7)
                              .file("Users/readme", 3)
                              .file("top.bin", 11)
                              .build();
    // The set holds a single cleanup rule. A caller that passes another cachesRule leaves Caches
    // classified as developer, but under an id that this set does not contain.
    RuleSet rules =
        test::rulesFor("/Users/me", {test::cleanupRule("developer.caches", "xcode", {"/Users/**/Caches"})});
    // Inner goes back to documents inside developer, so one group has regions on both sides of
    // another. Caches has the same category as the folder around it and therefore opens no region.
    auto classification = classifyByHand(
        tree, {
                  {"Users/Documents", DataCategory::documents, "documents.user-folders"},
                  {"Users/Documents/Project", DataCategory::developer, "developer.projects"},
                  {"Users/Documents/Project/Caches", DataCategory::developer, cachesRule},
                  {"Users/Documents/Project/Inner", DataCategory::documents, "documents.user-folders"},
              });
    return Indexed{tree, std::move(classification), std::move(rules)};
}

// With no classified node the whole tree is one region of other, bounded by the root. Nothing is
// nested in it, so no byte is foreign and no folder is marked as split.
TEST(BreakdownIndex, EmptyClassificationHasTheRootAsTheOnlyBoundary) {
    const ScanTree tree = RulesTreeFixture("/").file("a/b", 4).build();
    const Classification none;
    const RuleSet rules = test::rulesFor("/home/me");
    const ScanIndex index(ScanBreakdownTree(tree), none, rules);
    EXPECT_EQ(index.boundaries(BreakdownGroup::other), std::vector<NodeID>{tree.root});
    for (const BreakdownGroup g : allBreakdownGroupCases) {
        if (g != BreakdownGroup::other) {
            EXPECT_TRUE(index.boundaries(g).empty());
        }
    }
    EXPECT_TRUE(index.splitBelow().empty());
    EXPECT_EQ(index.foreign(tree.root), 0);
    EXPECT_TRUE(index.boundariesInside(tree.root).empty());
}

// The root's own category replaces other as the group of the outermost region, so the root must be
// a boundary of system and not of both.
TEST(BreakdownIndex, AClassifiedRootLeavesNothingForOther) {
    const ScanTree tree = RulesTreeFixture("/").file("a/b", 4).build();
    const Classification classification = classifyByHand(tree, {{"", DataCategory::system, "system.root"}});
    const RuleSet rules = test::rulesFor("/home/me");
    const ScanIndex index(ScanBreakdownTree(tree), classification, rules);
    EXPECT_TRUE(index.boundaries(BreakdownGroup::other).empty());
    EXPECT_EQ(index.boundaries(BreakdownGroup::system), std::vector<NodeID>{tree.root});
}

// Foreign bytes are those below a folder that lie in regions nested in its own. Inner's 7 bytes
// are documents too, yet they leave Documents as part of Project's 127 and are not added back
// there; Inner is a second documents boundary instead.
TEST(BreakdownIndex, NestedRegionsTakeForeignBytesOutOfTheirOwnRegionOnly) {
    const Indexed fixture = nestedRegions();
    const ScanIndex index = fixture.index();
    const NodeID documents = fixture.at("Users/Documents");
    const NodeID project = fixture.at("Users/Documents/Project");
    const NodeID inner = fixture.at("Users/Documents/Project/Inner");
    const NodeID users = fixture.at("Users");

    // The order of boundaries within a group is left open, so both sides are sorted before they
    // are compared.
    auto sorted = [](std::vector<NodeID> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(index.boundaries(BreakdownGroup::documents)), sorted({documents, inner}));
    EXPECT_EQ(index.boundaries(BreakdownGroup::developer), std::vector<NodeID>{project});
    // Project is taken out of Documents only; Documents out of Users and the root.
    EXPECT_EQ(index.foreign(documents), 127);
    EXPECT_EQ(index.boundariesInside(documents), std::vector<NodeID>{project});
    // Users and the root lose the same 132 because Documents is the outermost nested region for
    // both. Project and Inner lie inside it and must not be subtracted a second time.
    EXPECT_EQ(index.foreign(users), 132);
    EXPECT_EQ(index.foreign(fixture.tree.root), 132);
    // Inner (documents inside developer) leaves the developer folders only.
    EXPECT_EQ(index.foreign(project), 7);
    EXPECT_EQ(index.boundariesInside(project), std::vector<NodeID>{inner});
    for (const NodeID marked : {fixture.tree.root, users, documents, project})
        EXPECT_TRUE(index.isSplitBelow(marked));
    EXPECT_FALSE(index.isSplitBelow(inner));
}

// Caches shares the developer group with Project, so it is no boundary in either case. The rule id
// makes the difference: developer.caches names a cleanup rule in the set, and that alone must mark
// Project as split below.
TEST(BreakdownIndex, ACleanupRuleInsideItsOwnRegionSplitsItsAncestors) {
    struct Case {
        const char* name;
        const char* cachesRule;
        bool projectSplits;
    };
    const Case cases[] = {
        {.name = "cleanup rule", .cachesRule = "developer.caches", .projectSplits = true},
        {.name = "category rule", .cachesRule = "developer.project-folders", .projectSplits = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Indexed fixture = nestedRegions(c.cachesRule);
        // Without the nested documents folder nothing else marks Project.
        fixture.classification.categories.erase(fixture.at("Users/Documents/Project/Inner"));
        // Built after the erase, so that the index sees the changed categories. Inner's rule id
        // and the totals still describe the earlier state, which is why no byte figures are
        // compared here.
        const ScanIndex index = fixture.index();
        EXPECT_EQ(index.isSplitBelow(fixture.at("Users/Documents/Project")), c.projectSplits);
        EXPECT_EQ(index.boundaries(BreakdownGroup::developer).size(), 1u);
        // The rule's path pattern fits Caches in both cases, yet one case expects null: the lookup
        // goes by the id recorded in the classification, not by matching the path.
        EXPECT_EQ(index.cleanupRule(fixture.at("Users/Documents/Project/Caches")) != nullptr,
                  c.projectSplits);
    }
}

// Two separate counts have to agree. classifyByHand gives each file to its nearest classified
// ancestor, while net bytes are the regions of a group less what is foreign in them. Documents
// gives 132 - 127 = 5 and Inner 7, together 12; developer has 127 - 7 = 120; other has 146 - 132 =
// 14.
TEST(BreakdownIndex, EachGroupsNetBytesEqualTheClassificationTotals) {
    const Indexed fixture = nestedRegions();
    const ScanIndex index = fixture.index();
    const CategoryTotals& totals = fixture.classification.totals;
    EXPECT_EQ(index.netBytes(BreakdownGroup::other), totals.other);
    for (const DataCategory c : enumCases<DataCategory>())
        EXPECT_EQ(index.netBytes(breakdownGroup(c)), totals.total(c)) << name(c);
    // Fixed figures back up the loop above, which would also pass if both counts were wrong in the
    // same way.
    EXPECT_EQ(totals.total(DataCategory::documents), 12);
    EXPECT_EQ(totals.total(DataCategory::developer), 120);
}

// The root is itself the boundary of other, so Apps comes straight out of it: 30 bytes are foreign
// and the 2 of loose stay.
TEST(BreakdownIndex, ABoundaryDirectlyInsideAnUnclassifiedRoot) {
    const ScanTree tree = RulesTreeFixture("/").file("Apps/x", 30).file("loose", 2).build();
    const Classification classification =
        classifyByHand(tree, {{"Apps", DataCategory::applications, "applications.folders"}});
    const RuleSet rules = test::rulesFor("/home/me");
    const ScanIndex index(ScanBreakdownTree(tree), classification, rules);
    const NodeID apps = RulesTreeFixture::find(tree, "Apps");
    EXPECT_EQ(index.foreign(tree.root), 30);
    EXPECT_EQ(index.boundariesInside(tree.root), std::vector<NodeID>{apps});
    // Apps has a rule id, but the set holds no cleanup rules; loose has no rule id at all. Both
    // lookups must end in null.
    EXPECT_EQ(index.cleanupRule(apps), nullptr);
    EXPECT_EQ(index.cleanupRule(RulesTreeFixture::find(tree, "loose")), nullptr);
}

// Unreadable and interrupted folders both count, in the group of the region they lie in:
// Docs/locked and Docs/cut make 2 for documents, Plain/locked makes 1 for other. Docs and Plain
// carry subtreeIncomplete alone, which adds nothing to the count.
TEST(BreakdownIndex, UnreadableFoldersAreCountedInTheirGroup) {
    const NodeFlags locked = NodeFlags::unreadable | NodeFlags::subtreeIncomplete;
    const ScanTree tree = RulesTreeFixture("/", 0)
                              .folder("Docs/locked", 0, locked)
                              .folder("Docs/cut", 0, NodeFlags::interrupted | NodeFlags::subtreeIncomplete)
                              .folder("Docs", 0, NodeFlags::subtreeIncomplete)
                              .folder("Plain/locked", 0, locked)
                              .folder("Plain", 0, NodeFlags::subtreeIncomplete)
                              .folder("Fine")
                              .build();
    // The fixture cannot flag its root: rebuild the root's flags by hand.
    ScanTree flagged = tree;
    // The flag is or-ed in because the node's kind is kept in the same flags and must survive.
    flagged.mutableFragments()[0].flags[0] |= NodeFlags::subtreeIncomplete;
    const Classification classification = classifyByHand(flagged, {{"Docs", DataCategory::documents, "d"}});
    const RuleSet rules = test::rulesFor("/home/me");
    const ScanIndex index(ScanBreakdownTree(flagged), classification, rules);
    EXPECT_EQ(index.unreadableFolders(BreakdownGroup::documents), 2);
    EXPECT_EQ(index.unreadableFolders(BreakdownGroup::other), 1);
    EXPECT_EQ(index.unreadableFolders(BreakdownGroup::media), 0);

    // A readable root with nothing unreadable counts nothing, even with flagged folders below.
    const ScanIndex quiet(ScanBreakdownTree(tree), classification, rules);
    for (const BreakdownGroup g : allBreakdownGroupCases)
        EXPECT_EQ(quiet.unreadableFolders(g), 0);

    // A root that is unreadable itself and has no children still counts once, so the count has to
    // include the node it starts from.
    ScanTree lockedRoot = RulesTreeFixture("/").build();
    lockedRoot.mutableFragments()[0].flags[0] |= locked;
    const Classification none;
    const ScanIndex alone(ScanBreakdownTree(lockedRoot), none, rules);
    EXPECT_EQ(alone.unreadableFolders(BreakdownGroup::other), 1);
}

// Ids 1 and 2 sit in slots 0 and 1. Id 2 is therefore expected as boundary 1, while id 77 has no
// slot and must be dropped instead of becoming a boundary of media.
TEST(BreakdownIndex, PreviewIgnoresClassifiedNodesItDoesNotHold) {
    const auto tree = PreviewBreakdownTree::make(
        ScanPreview({test::previewNode("/", std::nullopt, 1, 50), test::previewNode("Users", 0, 2, 40)}));
    Classification classification;
    classification.categories[NodeID{2}] = DataCategory::documents;
    classification.categories[NodeID{77}] = DataCategory::media;
    const RuleSet rules = test::rulesFor("/Users/me");
    // The last argument hands in slot 1 as pending, and isPendingBelow must report it for that
    // slot.
    const BreakdownIndex<PreviewBreakdownTree> index(*tree, classification, rules, {1});
    EXPECT_EQ(index.boundaries(BreakdownGroup::documents), std::vector<std::int64_t>{1});
    EXPECT_TRUE(index.boundaries(BreakdownGroup::media).empty());
    EXPECT_EQ(index.foreign(0), 40);
    EXPECT_TRUE(index.isPendingBelow(1));
}

} // namespace
} // namespace kelvarin
