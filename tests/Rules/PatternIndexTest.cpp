/*
 * Checks an index that holds many path patterns, each with an owner number, and finds in one walk
 * which nodes of a scanned tree they own. The tests add patterns, build a small tree with the
 * fixture, walk it and compare the hits as a map from path to owner. They also cover how hits link
 * to enclosing hits, what is reported when the scan starts inside an owned folder, where a "**"
 * search stops, and the narrower walk over a preview.
 */
#include "Rules/PatternIndex.h"

#include "RulesTreeFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kelvarin {
namespace {

using test::RulesTreeFixture;

// ASSERT_TRUE cannot be used in a function that returns a value, so the check is an EXPECT, and
// callers must pass text that parses.
PathPattern pattern(const char* text, const char* home = "/Users/ann") {
    auto parsed = PathPattern::parse(text, home, std::nullopt);
    EXPECT_TRUE(parsed) << text;
    return *parsed;
}

// Hit owners by path relative to the tree's root ("" for the root).
std::map<std::string, std::int64_t> ownersByPath(const ScanTree& tree, const PatternIndex::WalkResult& walk) {
    // The map is sorted by path, so tests that use it do not depend on the order of the hits.
    std::map<std::string, std::int64_t> owners;
    for (const auto& hit : walk.hits) {
        auto path = tree.path(hit.node);
        // A root of "/" already ends in the slash that other roots lack. With an empty prefix,
        // "/x/app.log" loses one character and becomes "x/app.log"; counting the "/" as well would
        // cut off the "x".
        const auto prefix = tree.rootPath == "/" ? std::string() : tree.rootPath;
        path = path == tree.rootPath ? std::string() : path.substr(prefix.size() + 1);
        owners[path] = hit.owner;
    }
    return owners;
}

// Every hit's parent is -1 or an earlier hit whose node is its nearest hit ancestor.
void expectParentsAreNearestEnclosingHits(const ScanTree& tree, const PatternIndex::WalkResult& walk) {
    // Positions are recorded for every hit before any parent is checked, so an enclosing hit is
    // found even if it comes later in the list, and the order check below then reports it.
    std::map<std::uint32_t, std::int64_t> position;
    for (std::size_t i = 0; i < walk.hits.size(); ++i) {
        position[walk.hits[i].node.raw] = static_cast<std::int64_t>(i);
    }
    for (std::size_t i = 0; i < walk.hits.size(); ++i) {
        std::int64_t expected = -1;
        // The climb starts at the parent, so a hit is not taken for its own ancestor, and it stops
        // at the first hit found, which is the nearest. If it reaches the root without one, -1
        // stands.
        for (auto up = tree.parent(walk.hits[i].node); up; up = tree.parent(*up)) {
            if (const auto found = position.find(up->raw); found != position.end()) {
                expected = found->second;
                break;
            }
        }
        EXPECT_EQ(walk.hits[i].parent, expected) << tree.path(walk.hits[i].node);
        EXPECT_LT(walk.hits[i].parent, static_cast<std::int64_t>(i));
    }
}

TEST(PatternIndex, NewIndexHasOnlyTheRootStepAndFindsNothing) {
    PatternIndex index;
    // The root step is there before any pattern is added; its owner -1 means that no pattern ends
    // at it.
    EXPECT_EQ(index.steps().size(), 1u);
    EXPECT_EQ(index.steps()[0].owner, -1);
    const auto tree = RulesTreeFixture("/Users/ann").folder("Library/Caches").build();
    const auto walk = index.walk(tree);
    EXPECT_TRUE(walk.hits.empty());
    EXPECT_FALSE(walk.ancestorOwner);
}

TEST(PatternIndex, FirstOwnerOfAnIdenticalPatternKeepsIt) {
    PatternIndex index;
    index.add(pattern("~/Library/Caches"), 3);
    const auto steps = index.steps().size();
    index.add(pattern("~/Library/Caches"), 7);
    // The second pattern runs along the steps of the first and adds none, so both end at one step
    // and the owner already there, 3, stays.
    EXPECT_EQ(index.steps().size(), steps);
    const auto tree = RulesTreeFixture("/Users/ann").folder("Library/Caches").build();
    EXPECT_EQ(ownersByPath(tree, index.walk(tree)),
              (std::map<std::string, std::int64_t>{{"Library/Caches", 3}}));
}

TEST(PatternIndex, MostSpecificPatternOwnsANode) {
    PatternIndex index;
    index.add(pattern("~/Library/Logs/*"), 0);
    index.add(pattern("~/Library/Logs/DiagnosticReports"), 1);
    index.add(pattern("/x/*.log"), 2);
    index.add(pattern("/x/app*"), 3); // equally specific as *.log: the first added wins
    // All three patterns fit y/b/c. The recursive one ranks lowest, so the contest is between the
    // other two.
    index.add(pattern("/y/*/c"), 4);
    index.add(pattern("/y/b/*"), 5);
    index.add(pattern("/y/**"), 6);
    const auto tree = RulesTreeFixture("/")
                          .folder("Users/ann/Library/Logs/DiagnosticReports")
                          .folder("Users/ann/Library/Logs/App")
                          .file("Users/ann/Library/Logs/loose.txt", 5)
                          .file("x/app.log", 1)
                          .file("x/app.txt", 1)
                          .folder("y/b/c")
                          .build();
    const auto walk = index.walk(tree);
    const std::map<std::string, std::int64_t> expected{
        {"Users/ann/Library/Logs/DiagnosticReports", 1},
        {"Users/ann/Library/Logs/App", 0},
        {"Users/ann/Library/Logs/loose.txt", 0},
        {"x/app.log", 2},
        {"x/app.txt", 3},
        {"y", 6},     // "**" matches zero folders; the matched folder is not searched for it again
        {"y/b/c", 5}, // name then "*" beats "*" then name
    };
    EXPECT_EQ(ownersByPath(tree, walk), expected);
    // The hit on y/b/c has y as its parent: y/b lies between them but is no hit, so the link
    // passes over it.
    expectParentsAreNearestEnclosingHits(tree, walk);
}

// The walk has to keep the same length rule as a direct match: "aba" is shorter than "ab" and "ba"
// together, so it is left out.
TEST(PatternIndex, GlobPrefixAndSuffixNeverOverlap) {
    PatternIndex index;
    index.add(pattern("/x/ab*ba"), 0);
    const auto tree = RulesTreeFixture("/x").file("aba", 1).file("abba", 1).file("abXba", 1).build();
    EXPECT_EQ(ownersByPath(tree, index.walk(tree)),
              (std::map<std::string, std::int64_t>{{"abba", 0}, {"abXba", 0}}));
}

TEST(PatternIndex, DescendantsSearchOrdinaryFoldersOnly) {
    PatternIndex index;
    index.add(pattern("~/Developer/**/node_modules"), 0);
    index.add(pattern("~/Developer/Tool.app/node_modules"), 1); // named outright: still matched
    // Apart from the three expected hits, each node_modules here shows a limit of the search: one
    // lies inside a folder already matched, one is a file, one is outside Developer, and the
    // others lie in a folder ending in .app, one starting with a dot, a mount point, an unreadable
    // folder and a dataless one.
    const auto tree = RulesTreeFixture("/Users/ann")
                          .folder("Developer/node_modules/x/node_modules")
                          .folder("Developer/a/b/node_modules")
                          .file("Developer/a/node_modules", 3)
                          .folder("Developer/Tool.app/node_modules")
                          .folder("Developer/Tool.app/inner/node_modules")
                          .folder("Developer/.git/node_modules")
                          .folder("Developer/mnt/node_modules")
                          .folder("Developer/mnt", 0, NodeFlags::mountPoint)
                          .folder("Developer/locked/node_modules")
                          .folder("Developer/locked", 0, NodeFlags::unreadable)
                          .folder("Developer/cloud/node_modules")
                          .folder("Developer/cloud", 0, NodeFlags::dataless)
                          .folder("Documents/node_modules")
                          .build();
    const auto walk = index.walk(tree);
    const std::map<std::string, std::int64_t> expected{
        {"Developer/node_modules", 0},
        {"Developer/a/b/node_modules", 0},
        {"Developer/Tool.app/node_modules", 1},
    };
    EXPECT_EQ(ownersByPath(tree, walk), expected);
}

TEST(PatternIndex, AggregatesAreNeverHitsNorEntered) {
    PatternIndex index;
    // "*" accepts any name, so the single hit shows that the aggregate is passed over for what it
    // is and not for what it is called.
    index.add(pattern("/r/*"), 0);
    const auto tree = RulesTreeFixture("/r").folder("a").aggregate("", 40).build();
    const auto walk = index.walk(tree);
    ASSERT_EQ(walk.hits.size(), 1u);
    EXPECT_EQ(tree.path(walk.hits[0].node), "/r/a");
}

TEST(PatternIndex, RootInsideAnOwnedFolderReportsTheAncestorOwner) {
    PatternIndex index;
    index.add(pattern("~/Library/Caches"), 4);
    index.add(pattern("~/Library/Caches/app/*"), 5);
    {
        // Caches lies above the scanned root, so it has no node to be a hit; its owner 4 is
        // reported apart. The hit on x therefore has no parent in the list, although an owned
        // folder encloses it.
        const auto tree = RulesTreeFixture("/Users/ann/Library/Caches/app").folder("x").build();
        const auto walk = index.walk(tree);
        EXPECT_EQ(walk.ancestorOwner, 4);
        EXPECT_EQ(ownersByPath(tree, walk), (std::map<std::string, std::int64_t>{{"x", 5}}));
        EXPECT_EQ(walk.hits[0].parent, -1);
    }
    {
        // Here the root is the owned folder itself. It becomes the first hit instead of an
        // ancestor owner, and app/x points to it as parent 0.
        const auto tree = RulesTreeFixture("/Users/ann/Library/Caches").folder("app/x").build();
        const auto walk = index.walk(tree);
        EXPECT_FALSE(walk.ancestorOwner);
        ASSERT_EQ(walk.hits.size(), 2u);
        EXPECT_EQ(walk.hits[0].node, tree.root);
        EXPECT_EQ(walk.hits[0].parent, -1);
        EXPECT_EQ(walk.hits[1].parent, 0);
    }
    {
        // Scanning "/" has no component: the root is never a hit.
        PatternIndex slash;
        slash.add(pattern("/**"), 0);
        const auto tree = RulesTreeFixture("/").folder("a").build();
        const auto walk = slash.walk(tree);
        EXPECT_FALSE(walk.ancestorOwner);
        EXPECT_EQ(ownersByPath(tree, walk), (std::map<std::string, std::int64_t>{{"a", 0}}));
    }
}

TEST(PatternIndex, DecomposedNamesOnDiskMatchComposedRules) {
    PatternIndex index;
    index.add(pattern("/r/Caf\xC3\xA9/*"), 0);
    const auto tree = RulesTreeFixture("/r").folder("Cafe\xCC\x81/x").build();
    EXPECT_EQ(index.walk(tree).hits.size(), 1u);

    // Globs too: "é" composed in a glob's prefix and suffix meets folder names with "é"
    // decomposed, a plain suffix still meets a name that is not ASCII, and a plain prefix "e"
    // does not begin a name whose first character is "é" decomposed.
    PatternIndex globs;
    globs.add(pattern("/r/**/\xC3\xA9*\xC3\xA9"), 0);
    globs.add(pattern("/r/**/*.tmp"), 1);
    globs.add(pattern("/r/x/e*"), 2);
    // Four folders must stay without an owner: "ete" lacks the accents, "d/cafe.txt" has another
    // suffix, the decomposed "x/e\xCC\x81tude" does not start with a plain "e", and "d" and "x"
    // only lead to others.
    const auto names = RulesTreeFixture("/r")
                           .folder("e\xCC\x81te\xCC\x81")
                           .folder("ete")
                           .folder("d/caf\xC3\xA9.tmp")
                           .folder("d/cafe.tmp")
                           .folder("d/cafe.txt")
                           .folder("x/etude")
                           .folder("x/e\xCC\x81tude")
                           .build();
    EXPECT_EQ(ownersByPath(names, globs.walk(names)),
              (std::map<std::string, std::int64_t>{
                  {"e\xCC\x81te\xCC\x81", 0}, {"d/caf\xC3\xA9.tmp", 1}, {"d/cafe.tmp", 1}, {"x/etude", 2}}));
}

TEST(PatternIndex, PreviewWalkNeverCarriesDescendantsAcrossLevels) {
    PatternIndex index;
    index.add(pattern("~/Library/Caches"), 0);
    index.add(pattern("~/Developer/**/node_modules"), 1);
    const auto node = test::previewNode;
    // The arguments are name, parent, id and size: Caches has parent 1 (Library), id 3 and size
    // 30, the values expected of the hit below.
    const ScanPreview preview({node("/Users/ann", std::nullopt, 0, 100), node("Library", 0, 1, 50),
                               node("Developer", 0, 2, 50), node("Caches", 1, 3, 30), node("app", 2, 4, 20),
                               node("node_modules", 2, 5, 5)});
    // A tree walk would own node_modules directly inside Developer, because "**" can take zero
    // folders. The preview walk leaves it out and finds Caches, which is reached by names alone.
    const auto walk = index.walkPreview(preview);
    ASSERT_EQ(walk.hits.size(), 1u);
    EXPECT_EQ(walk.hits[0].node, NodeID{3});
    EXPECT_EQ(walk.hits[0].size, 30);
    EXPECT_TRUE(index.walkPreview(ScanPreview()).hits.empty());
}

} // namespace
} // namespace kelvarin
