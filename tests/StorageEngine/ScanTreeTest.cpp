/*
 * Builds small trees by hand to check how nodes are packed, named, linked, summed and copied.
 * Nodes are appended to fragments, applyLinks gives folders their child ranges and flags, rollUp
 * adds sizes, counts and flags upwards, and ScanTree then takes over the fragments. The steps run
 * in that order because each works on what the one before left in the fragments. The remaining
 * tests take single parts of this path, such as ID layout, clamping and remapping.
 */
#include "StorageEngine/ScanTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvarin {
namespace {

const NodeFlags folder = NodeFlags::ofKind(NodeKind::directory);
const NodeFlags file = NodeFlags::ofKind(NodeKind::file);

// Root in fragment 0 with children a, b in fragment 1 (b is an aggregate when asked).
ScanTree twoChildTree(const std::string& rootPath, bool secondIsAggregate = false) {
    std::vector<TreeFragment> fragments;
    fragments.emplace_back(0);
    fragments.emplace_back(1);
    // The root lies in another fragment than its children, so the links and sums below have to
    // cross fragments.
    const NodeID root = fragments[0].append(NodeID::none(), folder, 0, 0, 0, 10, rootPath);
    // After the flags come allocated size, logical size, item count, modification time and name:
    // "a" takes 100 bytes on disk for 90 of content and counts as one item.
    const NodeID a = fragments[1].append(root, file, 100, 90, 1, 5, "a");
    fragments[1].append(root, secondIsAggregate ? file | NodeFlags::aggregate : file, 50, 40, 3, 7,
                        secondIsAggregate ? "" : "b");
    // Children of a folder lie side by side in one fragment, so the first child and a count of 2
    // describe them all.
    const DirectoryLink link{root, a, 2, NodeFlags()};
    ScanTree::applyLinks(std::span(&link, 1), fragments);
    ScanTree::rollUp(root, fragments, 0, true);
    return ScanTree(rootPath, root, std::move(fragments));
}

TEST(NodeID, PacksFragmentAndIndex) {
    // The fragment fills the top 5 bits and the index the low 27: 31 << 27 is 0xF8000000, and
    // adding 0x7FFFFFE gives 0xFFFFFFFE.
    EXPECT_EQ(NodeID::make(31, 0x7FFFFFE).raw, 0xFFFFFFFEu);
    EXPECT_EQ(NodeID::make(3, 9).fragment(), 3u);
    EXPECT_EQ(NodeID::make(3, 9).index(), 9u);
    EXPECT_TRUE(NodeID::none().isNone());
    // The fragment decides the order first: index 500 in fragment 0 is raw 500, below 1 << 27 for
    // the start of fragment 1.
    EXPECT_LT(NodeID::make(0, 500), NodeID::make(1, 0));
}

TEST(NodeFlags, SetOperationsKeepTheKind) {
    NodeFlags flags = NodeFlags::ofKind(NodeKind::symbolicLink) | NodeFlags::sparse;
    EXPECT_EQ(flags.kind(), NodeKind::symbolicLink);
    // The kind sits in the low bits and flags above it: symbolicLink is 2 and sparse adds 0x40.
    EXPECT_EQ(flags.rawValue, 0x42);
    flags.insert(NodeFlags::unreadable);
    EXPECT_TRUE(flags.contains(NodeFlags::unreadable | NodeFlags::sparse));
    flags.remove(NodeFlags::sparse);
    EXPECT_FALSE(flags.intersects(NodeFlags::sparse));
    EXPECT_TRUE(NodeFlags::sparse.isSubset(NodeFlags{NodeFlags::sparse, NodeFlags::dataless}));
    EXPECT_TRUE(NodeFlags::sparse.isDisjoint(NodeFlags::dataless));
    EXPECT_EQ((NodeFlags{NodeFlags::sparse, NodeFlags::dataless} ^ NodeFlags::sparse), NodeFlags::dataless);
    // A raw value that is no kind gives nothing instead of being forced into one.
    EXPECT_EQ(nodeKindFromRaw(4), std::nullopt);
    EXPECT_EQ(nodeKindFromRaw(2), NodeKind::symbolicLink);
}

TEST(ScanTree, PathsJoinNamesBelowTheRoot) {
    for (const std::string rootPath : {"/", "/Users/x"}) {
        SCOPED_TRACE(rootPath);
        const ScanTree tree = twoChildTree(rootPath);
        // Below "/" the prefix is empty, so the first child is "/a" and not "//a".
        const std::string prefix = rootPath == "/" ? "" : rootPath;
        const NodeChildren children = tree.children(tree.root);
        ASSERT_EQ(children.size(), 2);
        EXPECT_EQ(tree.path(tree.root), rootPath);
        EXPECT_EQ(tree.name(tree.root), rootPath);
        EXPECT_EQ(tree.path(children[0]), prefix + "/a");
        EXPECT_EQ(tree.path(children[1]), prefix + "/b");
        EXPECT_EQ(tree.parent(tree.root), std::nullopt);
        EXPECT_EQ(tree.parent(children[1]), tree.root);
    }
}

TEST(ScanTree, AnAggregateHasNoNameAndItsFoldersPath) {
    const ScanTree tree = twoChildTree("/data", true);
    const NodeID aggregate = tree.children(tree.root)[1];
    EXPECT_EQ(tree.name(aggregate), "");
    EXPECT_EQ(tree.path(aggregate), "/data");
    // The aggregate stands for three files, so the root counts 1 + 3 = 4 items, 100 + 50 allocated
    // and 90 + 40 logical bytes.
    EXPECT_EQ(tree.itemCount(tree.root), 4);
    EXPECT_EQ(tree.allocatedSize(tree.root), 150);
    EXPECT_EQ(tree.logicalSize(tree.root), 130);
}

TEST(ScanTree, InvalidUtf8NamesAreRepairedWhenRead) {
    std::vector<TreeFragment> fragments(1);
    const NodeID root = fragments[0].append(NodeID::none(), folder, 0, 0, 0, 0, "/r");
    const NodeID bad = fragments[0].append(root, file, 0, 0, 1, 0, "f\xFFo");
    // Sets the root's child range directly, in place of applyLinks.
    fragments[0].childStart[0] = bad;
    fragments[0].childCount[0] = 1;
    const ScanTree tree("/r", root, std::move(fragments));
    // The byte FF cannot occur in UTF-8, so name() and path() show U+FFFD for it, while
    // nameBytes() still returns the byte as stored.
    EXPECT_EQ(tree.name(bad), "f\xEF\xBF\xBDo");
    EXPECT_EQ(tree.path(bad), "/r/f\xEF\xBF\xBDo");
    EXPECT_EQ(tree.nameBytes(bad), "f\xFFo");
}

TEST(TreeFragment, AppendClampsTimesAndLongNames) {
    TreeFragment fragment(2);
    const NodeID early = fragment.append(NodeID::none(), file, 0, 0, 1, -5, "x");
    // Times are held in 32 bits. Cutting 2^33 down to them would give 0, so it is held at the
    // maximum instead, and -5 is held at 0.
    const NodeID late = fragment.append(NodeID::none(), file, 0, 0, 1, std::int64_t{1} << 33, "y");
    const std::string longName(70'000, 'n');
    const NodeID longOne = fragment.append(NodeID::none(), file, 0, 0, 1, 0, longName);
    const NodeID next = fragment.append(NodeID::none(), file, 0, 0, 1, 0, "z");
    EXPECT_EQ(early, NodeID::make(2, 0));
    EXPECT_EQ(fragment.modified[early.index()], 0u);
    EXPECT_EQ(fragment.modified[late.index()], 4'294'967'295u);
    EXPECT_EQ(fragment.nameLength[longOne.index()], 65'535);
    // The length stops at 65,535 but all 70,000 bytes are stored, so the next name's offset must
    // step over the full name for "z" to read correctly.
    EXPECT_EQ(fragment.nameOffset[next.index()], fragment.nameOffset[longOne.index()] + 70'000);
    EXPECT_TRUE(fragment.nameEquals(next.index(), "z"));
    EXPECT_EQ(fragment.childStart[early.index()], NodeID::none());
    // Four nodes at 44 bytes or more each, plus 1 + 1 + 70,000 + 1 bytes of names.
    EXPECT_GE(fragment.storageBytes(), 4 * 44 + 70'003);
}

TEST(TreeFragment, RefusesIdsOutsideTheLayout) {
    // Fragment numbers end at 31, the most that 5 bits hold. Appending to fragment 32 returns none
    // and stores nothing, so callers must check the returned ID.
    TreeFragment fragment(32);
    EXPECT_TRUE(fragment.append(NodeID::none(), file, 0, 0, 1, 0, "x").isNone());
    EXPECT_EQ(fragment.nodeCount(), 0u);
}

TEST(TreeFragment, AppendRemappedRewritesFoldedIdsOnly) {
    TreeFragment source(3);
    source.append(NodeID::make(0, 7), folder, 0, 0, 0, 0, "kept");
    source.append(NodeID::make(3, 5), file, 1, 1, 1, 0, "moved");
    source.childStart[0] = NodeID::make(4, 2);
    TreeFragment destination(5);
    destination.append(NodeID::none(), folder, 0, 0, 0, 0, "pre");
    // Fragments 3 and 4 are being folded into 5; each start is added to the index of an ID from
    // that fragment. Index 5 in fragment 3 becomes 10 + 5 = 15, and index 2 in fragment 4 becomes
    // 20 + 2 = 22.
    const std::uint32_t starts[] = {10, 20};
    destination.appendRemapped(source, 3, starts, 5);
    ASSERT_EQ(destination.nodeCount(), 3u);
    // Fragment 0 is not among the folded ones, so this ID is copied unchanged, as is a none ID.
    EXPECT_EQ(destination.parent[1], NodeID::make(0, 7));
    EXPECT_EQ(destination.childStart[1], NodeID::make(5, 22));
    EXPECT_EQ(destination.parent[2], NodeID::make(5, 15));
    EXPECT_EQ(destination.childStart[2], NodeID::none());
    EXPECT_EQ(destination.nameBytes(2), "moved");
}

TEST(ScanTree, RollUpSumsSubtreesAndSpreadsFlags) {
    // F holds a large file and folder G; G holds two large files and an aggregate of five.
    std::vector<TreeFragment> fragments(2);
    // Both fragments start out with the same id, so the second needs its own before anything is
    // appended, or its nodes would get IDs pointing into fragment 0.
    fragments[1].id = 1;
    const NodeID f = fragments[0].append(NodeID::none(), folder, 0, 0, 0, 0, "/F");
    const NodeID big = fragments[1].append(f, file, 1000, 900, 1, 0, "big");
    const NodeID g = fragments[1].append(f, folder, 0, 0, 0, 0, "G");
    const NodeID g1 = fragments[1].append(g, file | NodeFlags::mayShareBlocks, 10, 10, 1, 0, "g1");
    fragments[1].append(g, file, 20, 20, 1, 0, "g2");
    fragments[1].append(g, file | NodeFlags::aggregate, 5, 4, 5, 0, "");
    // The interrupted flag reaches G through its link, so links must be applied before rollUp for
    // it to have any effect upwards.
    const DirectoryLink links[] = {{f, big, 2, NodeFlags()}, {g, g1, 3, NodeFlags::interrupted}};
    ScanTree::applyLinks(links, fragments);
    ScanTree::rollUp(f, fragments, 0, true);
    const ScanTree tree("/F", f, std::move(fragments));
    // G counts 1 + 1 + 5 = 7 items and F one more. F's allocated bytes are 1000 + 10 + 20 + 5 =
    // 1035.
    EXPECT_EQ(tree.itemCount(g), 7);
    EXPECT_EQ(tree.itemCount(f), 8);
    EXPECT_EQ(tree.allocatedSize(f), 1035);
    EXPECT_EQ(tree.logicalSize(f), 934);
    EXPECT_TRUE(tree.flags(g).contains(NodeFlags::subtreeIncomplete | NodeFlags::mayShareBlocks));
    EXPECT_TRUE(tree.flags(f).contains(NodeFlags::subtreeIncomplete | NodeFlags::mayShareBlocks));
    // Interrupted stays on the folder it happened to; ancestors only learn that something below is
    // incomplete.
    EXPECT_FALSE(tree.flags(f).contains(NodeFlags::interrupted));
    EXPECT_FALSE(tree.flags(big).contains(NodeFlags::subtreeIncomplete));
}

TEST(ScanTree, CopiesShareUntilOneChanges) {
    const ScanTree original = twoChildTree("/r");
    ScanTree copy = original;
    // Copying a tree shares its fragments, so both return the same address until one asks for
    // write access.
    EXPECT_EQ(&copy.fragments(), &original.fragments());
    const NodeID a = original.children(original.root)[0];
    // mutableFragments() gives the copy its own fragments before the write, so the original keeps
    // the node's parent. Clearing the parent is what makes isLive() false.
    copy.mutableFragments()[a.fragment()].parent[a.index()] = NodeID::none();
    // The count of dead nodes is kept by whoever clears the parent; liveNodeCount() subtracts it
    // from nodeCount().
    copy.deadNodeCount = 1;
    EXPECT_EQ(original.parent(a), original.root);
    EXPECT_FALSE(copy.isLive(a));
    EXPECT_EQ(copy.liveNodeCount(), original.nodeCount() - 1);
    EXPECT_NE(copy, original);
}

} // namespace
} // namespace kelvarin
