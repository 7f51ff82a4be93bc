/*
 * Checks how a set of changed paths becomes a plan of folders to list again. Paths are gathered as
 * canonical text with a depth, then plan() resolves them against a small hand-made tree and
 * returns either the pending folders or a reason for a full rescan. The tests compare node ids
 * from the fixture with the plan, so the shape of that tree decides the expected values.
 */
#include "StorageEngine/ChangeSet.h"

#include <gtest/gtest.h>

#include <map>

#include <string>
#include <utility>
#include <vector>

namespace kelvarin {
namespace {

using SetDepth = ChangeSet::Depth;
const NodeFlags folder = NodeFlags::ofKind(NodeKind::directory);
const NodeFlags file = NodeFlags::ofKind(NodeKind::file);

// A hand-made result: /root/{a/{b/{c}, notes.txt}, e-precomposed, stuck (interrupted)}.
struct Fixture {
    ScanResult result;
    NodeID root, a, b, c, accented, stuck;
};

// Builds the tree in two fragments, the root alone in the first and everything else in the second.
// The folder `stuck` is flagged interrupted either way; `partial` marks the root and the whole
// result as incomplete too.
Fixture makeFixture(const std::string& rootPath, bool partial = false) {
    std::vector<TreeFragment> fragments;
    fragments.emplace_back(0);
    fragments.emplace_back(1);
    Fixture f;
    TreeFragment& one = fragments[1];
    f.root = fragments[0].append(NodeID::none(), folder, 0, 0, 0, 0, rootPath);
    // The children of one folder are appended one after another, because a link names only the
    // first child and a count. Another node put between them would be taken for a child.
    f.a = one.append(f.root, folder, 0, 0, 0, 0, "a");
    f.accented = one.append(f.root, folder, 0, 0, 0, 0, "caf\xC3\xA9");
    f.stuck = one.append(f.root, folder | NodeFlags::interrupted | NodeFlags::subtreeIncomplete, 0, 0, 0, 0,
                         "stuck");
    f.b = one.append(f.a, folder, 0, 0, 0, 0, "b");
    one.append(f.a, file, 10, 10, 1, 0, "notes.txt");
    f.c = one.append(f.b, folder, 0, 0, 0, 0, "c");
    // Each link is parent, first child and number of children: the root has a, the accented folder
    // and stuck (3), a has b and notes.txt (2), b has c (1). Folders without a link have no
    // children.
    const DirectoryLink links[] = {{f.root, f.a, 3, {}}, {f.a, f.b, 2, {}}, {f.b, f.c, 1, {}}};
    ScanTree::applyLinks(links, fragments);
    // The root is the first node of the first fragment. It has to be flagged here, before the
    // fragments are moved into the tree.
    if (partial)
        fragments[0].flags[0] |= NodeFlags::subtreeIncomplete;
    f.result.tree = ScanTree(rootPath, f.root, std::move(fragments));
    f.result.isPartial = partial;
    f.result.hardLinks = HardLinkIndex();
    return f;
}

// Returns the plan's folders. If plan() asked for a full rescan instead, this records a failure
// and returns an empty plan, so the caller's checks go on without a null pointer.
ChangeSet::Planned expectPlanned(const ChangeSet::Plan& plan) {
    const auto* planned = std::get_if<ChangeSet::Planned>(&plan);
    EXPECT_NE(planned, nullptr);
    return planned ? *planned : ChangeSet::Planned{};
}

// The second insert raises the depth to deep and the third must not lower it again. Both spellings
// end in one entry, which leaves two in the set.
TEST(ChangeSet, KeepsOneEntryPerCanonicalPathAndDeepWins) {
    ChangeSet set;
    set.insert("/x/caf\xC3\xA9", SetDepth::shallow);
    set.insert("/x/cafe\xCC\x81", SetDepth::deep); // the same name, decomposed
    set.insert("/x/cafe\xCC\x81", SetDepth::shallow);
    set.insert("/x/other", SetDepth::shallow);
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set.entries().at("/x/caf\xC3\xA9"), SetDepth::deep);
    EXPECT_EQ(set.entries().at("/x/other"), SetDepth::shallow);
    EXPECT_FALSE(set.isEmpty());
    EXPECT_TRUE(ChangeSet().isEmpty());
}

TEST(ChangeSet, PlansEachEntryAgainstTheTree) {
    const Fixture f = makeFixture("/root");
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, SetDepth>> entries;
        // What the plan should hold: the folders to list with their depth, then for a folder below
        // another pending shallow one the nearest such ancestor, then the number of paths outside
        // the root.
        std::map<NodeID, SetDepth> pending;
        std::map<NodeID, NodeID> shallowAncestors;
        std::int64_t ignored;
    };
    // In the chain of shallow folders c waits for b and b for a, so c is not linked to a directly.
    // A deep folder needs no such links, since listing it covers all that lies below. A path that
    // names no folder moves up to the nearest one that exists and becomes shallow, even if it was
    // inserted as deep.
    const Case cases[] = {
        {"the root, shallow", {{"/root", SetDepth::shallow}}, {{f.root, SetDepth::shallow}}, {}, 0},
        {"the root with a trailing slash",
         {{"/root/", SetDepth::shallow}},
         {{f.root, SetDepth::shallow}},
         {},
         0},
        {"a sibling that shares the root's prefix is outside",
         {{"/rootbeer/x", SetDepth::deep}, {"/elsewhere", SetDepth::shallow}},
         {},
         {},
         2},
        {"a missing folder falls back to its deepest folder, shallow",
         {{"/root/a/b/c/gone/deeper", SetDepth::deep}},
         {{f.c, SetDepth::shallow}},
         {},
         0},
        {"a file names its folder",
         {{"/root/a/notes.txt", SetDepth::deep}},
         {{f.a, SetDepth::shallow}},
         {},
         0},
        {"doubled slashes change nothing",
         {{"/root//a///b", SetDepth::deep}},
         {{f.b, SetDepth::deep}},
         {},
         0},
        {"a shallow folder and a deep child",
         {{"/root/a", SetDepth::shallow}, {"/root/a/b", SetDepth::deep}},
         {{f.a, SetDepth::shallow}, {f.b, SetDepth::deep}},
         {{f.b, f.a}},
         0},
        {"a deep folder swallows its child",
         {{"/root/a", SetDepth::deep}, {"/root/a/b", SetDepth::shallow}},
         {{f.a, SetDepth::deep}},
         {},
         0},
        {"a deep folder swallows a deeper one through a shallow one",
         {{"/root/a", SetDepth::deep}, {"/root/a/b", SetDepth::shallow}, {"/root/a/b/c", SetDepth::shallow}},
         {{f.a, SetDepth::deep}},
         {},
         0},
        {"a chain of shallow folders waits link by link",
         {{"/root/a", SetDepth::shallow},
          {"/root/a/b", SetDepth::shallow},
          {"/root/a/b/c", SetDepth::shallow}},
         {{f.a, SetDepth::shallow}, {f.b, SetDepth::shallow}, {f.c, SetDepth::shallow}},
         {{f.b, f.a}, {f.c, f.b}},
         0},
        {"an interrupted folder is listed in depth",
         {{"/root/stuck", SetDepth::shallow}},
         {{f.stuck, SetDepth::deep}},
         {},
         0},
        {"a decomposed name finds the precomposed folder",
         {{"/root/cafe\xCC\x81", SetDepth::deep}},
         {{f.accented, SetDepth::deep}},
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeSet set;
        for (const auto& [path, depth] : c.entries)
            set.insert(path, depth);
        const ChangeSet::Planned planned = expectPlanned(set.plan(f.result, 50'000));
        EXPECT_EQ(planned.pending, c.pending);
        EXPECT_EQ(planned.shallowAncestors, c.shallowAncestors);
        EXPECT_EQ(planned.pathsIgnored, c.ignored);
    }
}

// Covers each way to a full rescan: the root itself changed in depth, too many paths in the set,
// and too many folders once the paths are resolved.
TEST(ChangeSet, GivesUpWhenTheUpdateWouldBeAWholeScan) {
    const Fixture f = makeFixture("/root");
    ChangeSet rootDeep;
    rootDeep.insert("/root", SetDepth::deep);
    EXPECT_EQ(std::get<FullRescanReason>(rootDeep.plan(f.result, 50'000)), FullRescanReason::rootChanged());

    ChangeSet overLimit;
    // All these paths would fall back to the one folder /root/a, yet the plan is refused, so the
    // set's own size is counted before any path is resolved.
    for (int k = 0; k < 50'001; ++k)
        overLimit.insert("/root/a/n" + std::to_string(k), SetDepth::shallow);
    EXPECT_EQ(std::get<FullRescanReason>(overLimit.plan(f.result, 50'000)),
              FullRescanReason::tooManyChanges(50'001));

    ChangeSet atLimit;
    // Exactly the limit is still planned. All 50'000 paths lie outside the root, so each is
    // counted as ignored.
    for (int k = 0; k < 50'000; ++k)
        atLimit.insert("/outside/n" + std::to_string(k), SetDepth::shallow);
    EXPECT_EQ(expectPlanned(atLimit.plan(f.result, 50'000)).pathsIgnored, 50'000);

    // Counted again on the folders the paths resolve to, after the interrupted ones joined.
    const Fixture partial = makeFixture("/root", true);
    // Two entries pass a limit of 2 at first. The interrupted folder then joins a and c, which
    // makes three folders and exceeds it.
    ChangeSet two;
    two.insert("/root/a", SetDepth::shallow);
    two.insert("/root/a/b/c", SetDepth::shallow);
    EXPECT_EQ(std::get<FullRescanReason>(two.plan(partial.result, 2)), FullRescanReason::tooManyChanges(3));
}

// Even an empty set gives work here. `stuck` has the same flags in the complete fixture, but there
// it is listed only when a path names it.
TEST(ChangeSet, APartialResultListsItsInterruptedFoldersInDepth) {
    const Fixture partial = makeFixture("/root", true);
    const ChangeSet::Planned planned = expectPlanned(ChangeSet().plan(partial.result, 50'000));
    EXPECT_EQ(planned.pending, (std::map<NodeID, SetDepth>{{partial.stuck, SetDepth::deep}}));
    EXPECT_EQ(interruptedFolders(partial.result.tree), std::vector<NodeID>{partial.stuck});
}

// The root's path already ends in a slash, so "/a/b/c" must resolve without a second one. The
// relative path is not below the root and counts as ignored.
TEST(ChangeSet, ARootOfSlashResolvesEveryAbsolutePath) {
    const Fixture f = makeFixture("/");
    ChangeSet set;
    set.insert("/a/b/c", SetDepth::deep);
    set.insert("relative/path", SetDepth::deep);
    const ChangeSet::Planned planned = expectPlanned(set.plan(f.result, 50'000));
    EXPECT_EQ(planned.pending, (std::map<NodeID, SetDepth>{{f.c, SetDepth::deep}}));
    EXPECT_EQ(planned.pathsIgnored, 1);
}

TEST(ChangeSet, ChildNamedMatchesOnlyFolders) {
    const Fixture f = makeFixture("/root");
    const ScanTree& tree = f.result.tree;
    EXPECT_EQ(childNamed(tree, f.root, "a"), f.a);
    // A file is no match even though the name is there, which is why a changed file's path falls
    // back to its folder.
    EXPECT_EQ(childNamed(tree, f.a, "notes.txt"), std::nullopt);
    // A folder without children gives no match.
    EXPECT_EQ(childNamed(tree, f.c, "anything"), std::nullopt);
    EXPECT_EQ(childNamed(tree, f.root, "caf\xC3\xA9"), f.accented);
    EXPECT_EQ(childNamed(tree, f.root, "cafe\xCC\x81"), f.accented);
    EXPECT_EQ(childNamed(tree, f.root, "CAF\xC3\x89"), std::nullopt); // letter case is not folded
}

// Names that are not valid UTF-8 would all read as U+FFFD; they must only match byte for byte.
TEST(ChangeSet, NamesAreComparedAsCanonicalTextButInvalidOnesAsBytes) {
    std::vector<TreeFragment> fragments;
    fragments.emplace_back(0);
    fragments.emplace_back(1);
    const NodeID root = fragments[0].append(NodeID::none(), folder, 0, 0, 0, 0, "/root");
    const NodeID ff = fragments[1].append(root, folder, 0, 0, 0, 0, "x\xFF");
    const NodeID fe = fragments[1].append(root, folder, 0, 0, 0, 0, "x\xFE");
    const NodeID kelvin = fragments[1].append(root, folder, 0, 0, 0, 0, "K");
    // One link covers all three folders, as they were appended in a row: ff, fe and kelvin.
    const DirectoryLink links[] = {{root, ff, 3, {}}};
    ScanTree::applyLinks(links, fragments);
    ScanResult result;
    result.tree = ScanTree("/root", root, std::move(fragments));
    result.hardLinks = HardLinkIndex();
    const ScanTree& tree = result.tree;

    EXPECT_EQ(childNamed(tree, root, "x\xFE"), fe);
    EXPECT_EQ(childNamed(tree, root, "x\xFD"), std::nullopt);
    EXPECT_EQ(childNamed(tree, root, "x\xEF\xBF\xBD"), std::nullopt); // U+FFFD itself
    EXPECT_EQ(childNamed(tree, root, "\xE2\x84\xAA"), kelvin);        // KELVIN SIGN is K

    ChangeSet set;
    set.insert("/root/x\xFE", SetDepth::deep);
    set.insert("/root/x\xFF", SetDepth::shallow);
    // If bad bytes were replaced by U+FFFD, the two paths would become one entry and one folder
    // would take the other's depth. The plan below has to keep shallow with ff and deep with fe.
    EXPECT_EQ(set.size(), 2u);
    const ChangeSet::Planned planned = expectPlanned(set.plan(result, 50'000));
    EXPECT_EQ(planned.pending, (std::map<NodeID, SetDepth>{{ff, SetDepth::shallow}, {fe, SetDepth::deep}}));
}

// Equality takes in the canonical path and the depth but not the order of insertion, which differs
// between the first two sets.
TEST(ChangeSet, ChangeSetsAreEqualWhenTheyNameTheSameFoldersAsText) {
    ChangeSet precomposed;
    precomposed.insert("/x/caf\xC3\xA9", SetDepth::deep);
    precomposed.insert("/x/other", SetDepth::shallow);
    ChangeSet decomposed;
    decomposed.insert("/x/other", SetDepth::shallow);
    decomposed.insert("/x/cafe\xCC\x81", SetDepth::deep);
    EXPECT_EQ(precomposed, decomposed);

    // The same two folders, one of them shallow instead of deep: the depth alone makes the sets
    // unequal.
    ChangeSet shallower;
    shallower.insert("/x/cafe\xCC\x81", SetDepth::shallow);
    shallower.insert("/x/other", SetDepth::shallow);
    EXPECT_NE(precomposed, shallower);
    ChangeSet fewer;
    fewer.insert("/x/other", SetDepth::shallow);
    EXPECT_NE(precomposed, fewer);
    EXPECT_EQ(ChangeSet(), ChangeSet());
}

} // namespace
} // namespace kelvarin
