/*
 * Checks the two readers that give the breakdown a common view of a scan tree and of a scan
 * preview: traits, names and paths, and for the preview also positions and rule matches.
 * ScanBreakdownTree addresses nodes by NodeID. PreviewBreakdownTree is made from a list of nodes
 * and addresses them by their slot in it, so an id has to go through position first. Preview nodes
 * in these tests are given as name, parent slot, id and size.
 */
#include "Features/Overview/PreviewBreakdownTree.h"
#include "tests/Features/Overview/BreakdownFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace kelvarin {
namespace {

using test::previewNode;
using test::RulesTreeFixture;

// Being a lower bound and being passed over are independent: locked is both, cut is only a lower
// bound, and link is passed over although its size is exact. A hard link duplicate stays a file
// but gets the link trait as well, which is what makes it passed over.
TEST(BreakdownTree, ScanTreeTraitsFollowKindAndFlags) {
    const ScanTree tree = RulesTreeFixture("/r")
                              .file("plain", 10)
                              .file("link", 0, 0, NodeFlags::ofKind(NodeKind::symbolicLink))
                              .file("hardlink", 0, 0, NodeFlags::hardLinkDuplicate)
                              .file("fifo", 0, 0, NodeFlags::ofKind(NodeKind::other))
                              .folder("locked", 0, NodeFlags::unreadable | NodeFlags::subtreeIncomplete)
                              .folder("cut", 0, NodeFlags::interrupted)
                              .folder("above/inner", 0, NodeFlags::unreadable)
                              .aggregate("above", 5)
                              .build();
    const ScanBreakdownTree reader(tree);
    struct Case {
        const char* path;
        NodeTraits traits;
        bool lowerBound;
        bool passedOver;
    };
    const Case cases[] = {
        {.path = "plain", .traits = NodeTraits::file, .lowerBound = false, .passedOver = false},
        {.path = "link", .traits = NodeTraits::link, .lowerBound = false, .passedOver = true},
        {.path = "hardlink",
         .traits = NodeTraits::file | NodeTraits::link,
         .lowerBound = false,
         .passedOver = true},
        {.path = "fifo", .traits = NodeTraits{}, .lowerBound = false, .passedOver = false},
        {.path = "locked",
         .traits = NodeTraits::folder | NodeTraits::unreadable | NodeTraits::unknownBelow,
         .lowerBound = true,
         .passedOver = true},
        {.path = "cut",
         .traits = NodeTraits::folder | NodeTraits::unlisted,
         .lowerBound = true,
         .passedOver = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const NodeTraits traits = reader.traits(RulesTreeFixture::find(tree, c.path));
        EXPECT_EQ(traits, c.traits);
        EXPECT_EQ(traits.isLowerBound(), c.lowerBound);
        EXPECT_EQ(traits.isPassedOver(), c.passedOver);
        EXPECT_FALSE(traits.isCounting());
    }
    const NodeID above = RulesTreeFixture::find(tree, "above");
    // The aggregate is fetched by position, as the second child of above after inner.
    const NodeID aggregate = *(tree.children(above).begin() + 1);
    EXPECT_EQ(reader.traits(aggregate), NodeTraits::file | NodeTraits::aggregate);
}

// The byte 0xFF never occurs in UTF-8, and 0xE9 would need continuation bytes after it, so this
// name is not valid text. The reader has to return the stored bytes, because a repaired path would
// name a different file.
TEST(BreakdownTree, ScanTreeNamesAndPathsKeepExactBytes) {
    const std::string badName = "caf\xE9-\xFF";
    const ScanTree tree = RulesTreeFixture("/r").file("dir/" + badName, 4).build();
    const ScanBreakdownTree reader(tree);
    const NodeID node = RulesTreeFixture::find(tree, "dir/" + badName);
    EXPECT_EQ(reader.name(node), badName);
    EXPECT_EQ(reader.path(node), "/r/dir/" + badName);
    EXPECT_NE(tree.path(node), reader.path(node)); // the display path repairs the bytes
    // The root's name is already its full path, so path must return it as it is, with nothing
    // joined to it.
    EXPECT_EQ(reader.name(tree.root), "/r");
    EXPECT_EQ(reader.path(tree.root), "/r");
}

// Without nodes there is no root, so make returns an empty optional. Id 7 stands in slots 1 and 2,
// and the later slot wins; an id the preview does not hold has no position.
TEST(BreakdownTree, PreviewWrapperNeedsNodesAndKeepsTheLastSlotOfAnId) {
    EXPECT_FALSE(PreviewBreakdownTree::make(ScanPreview()).has_value());
    const auto tree = PreviewBreakdownTree::make(ScanPreview(
        {previewNode("/", std::nullopt, 1, 30), previewNode("a", 0, 7, 10), previewNode("b", 0, 7, 20)}));
    ASSERT_TRUE(tree.has_value());
    EXPECT_EQ(tree->position(NodeID{7}), 2);
    EXPECT_EQ(tree->position(NodeID{1}), 0);
    EXPECT_FALSE(tree->position(NodeID{99}).has_value());
}

// Parents are slots, so 0, 1 and 2 link each node to the one before it. No separator may be added
// after a root that is a slash itself, or the path would start with two.
TEST(BreakdownTree, PreviewPathsJoinNamesUnderTheRoot) {
    struct Case {
        const char* root;
        const char* rootPath;
        const char* libraryPath;
    };
    const Case cases[] = {
        {.root = "/", .rootPath = "/", .libraryPath = "/Users/me/Library"},
        {.root = "/Volumes/Backup",
         .rootPath = "/Volumes/Backup",
         .libraryPath = "/Volumes/Backup/Users/me/Library"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        const auto tree = PreviewBreakdownTree::make(
            ScanPreview({previewNode(c.root, std::nullopt, 1, 0), previewNode("Users", 0, 2, 0),
                         previewNode("me", 1, 3, 0), previewNode("Library", 2, 4, 0)}));
        EXPECT_EQ(tree->path(0), c.rootPath);
        // The argument is a slot and not an id: slot 3 holds the node with id 4.
        EXPECT_EQ(tree->path(3), c.libraryPath);
    }
    const auto slash = PreviewBreakdownTree::make(
        ScanPreview({previewNode("/", std::nullopt, 1, 0), previewNode("Users", 0, 2, 0)}));
    EXPECT_EQ(slash->path(1), "/Users");
}

// Counting stands for a missing isComplete: busy leaves it unset and gets the trait, while done
// sets it and keeps only folder. The other two fields of busy map to unreadable and unknownBelow.
TEST(BreakdownTree, PreviewTraits) {
    ScanPreview::Node busy = previewNode("busy", 0, 2, 0);
    busy.isUnreadable = true;
    busy.containsUnknown = true;
    ScanPreview::Node done = previewNode("done", 0, 3, 0);
    done.isComplete = true;
    const auto tree =
        PreviewBreakdownTree::make(ScanPreview({previewNode("/", std::nullopt, 1, 0), busy, done}));
    EXPECT_EQ(tree->traits(1),
              NodeTraits::folder | NodeTraits::unreadable | NodeTraits::unknownBelow | NodeTraits::counting);
    EXPECT_EQ(tree->traits(2), NodeTraits::folder);
}

TEST(BreakdownTree, RuleMatchedNodesFollowPatternsStrictlyBelowTheRoot) {
    // /Volumes/Backup: Users (a, b), Library (x).
    const std::vector<ScanPreview::Node> nodes{previewNode("/Volumes/Backup", std::nullopt, 1, 0),
                                               previewNode("Users", 0, 2, 0),
                                               previewNode("Library", 0, 3, 0),
                                               previewNode("a", 1, 4, 0),
                                               previewNode("b", 1, 5, 0),
                                               previewNode("x", 2, 6, 0)};
    auto withDepths = nodes;
    // Depths are derived from the parent slots. The formula knows three levels, which fits this
    // tree; a deeper one would need more.
    for (auto& n : withDepths)
        n.depth = !n.parent ? 0 : (*n.parent == 0 ? 1 : 2);
    const auto tree = PreviewBreakdownTree::make(ScanPreview(withDepths));
    const auto stick = PreviewBreakdownTree::make(
        ScanPreview({previewNode("/Volumes/Stick", std::nullopt, 1, 0), previewNode("Users", 0, 2, 0)}));
    struct Case {
        const char* name;
        const char* rulePath;
        const char* ruleRoot;
        // Points into the optionals above, so these have to outlive the table.
        const PreviewBreakdownTree* tree;
        std::set<std::int64_t> members;
    };
    const Case cases[] = {
        {.name = "caches below every user",
         .rulePath = "/Users/*/Library/Caches",
         .ruleRoot = "/Volumes/Backup",
         .tree = &*tree,
         .members = {1, 3, 4}},
        {.name = "a pattern ending at the folder",
         .rulePath = "/Users/*",
         .ruleRoot = "/Volumes/Backup",
         .tree = &*tree,
         .members = {1}},
        {.name = "a pattern at the root's level",
         .rulePath = "/Users",
         .ruleRoot = "/Volumes/Backup",
         .tree = &*tree,
         .members = {}},
        {.name = "a root no pattern accepts",
         .rulePath = "/Users/*/Library",
         .ruleRoot = "/",
         .tree = &*stick,
         .members = {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleSet rules = test::rulesFor("/Users/me", {}, c.ruleRoot);
        // The only rule with a path in this fresh set, so the slots found come from this case's
        // pattern alone.
        rules.categoryRules.push_back(CategoryRule{"test.rule", DataCategory::appData, {c.rulePath}, ""});
        const auto found = c.tree->ruleMatchedNodes(rules);
        EXPECT_EQ(std::set<std::int64_t>(found.begin(), found.end()), c.members);
    }
}

TEST(BreakdownTree, RuleMatchedNodesLeaveOutProjectRules) {
    const auto tree = PreviewBreakdownTree::make(
        ScanPreview({previewNode("/", std::nullopt, 1, 0), previewNode("Users", 0, 2, 0)}));
    CleanupRule project = test::cleanupRule("p", "p", {"/Users/*/x"});
    project.project = ProjectRequirement{};
    RuleSet rules = test::rulesFor("/Users/me", {project});
    EXPECT_TRUE(tree->ruleMatchedNodes(rules).empty());
    // The set holds its own copy of the rule, so the requirement is removed there and not on
    // project. The path stays the same, and Users now matches, which shows that the requirement
    // alone caused the empty result.
    rules.cleanupRules.front().project.reset();
    EXPECT_EQ(tree->ruleMatchedNodes(rules).size(), 1u);
}

} // namespace
} // namespace kelvarin
