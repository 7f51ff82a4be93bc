/*
 * Tests when a scan tree is due for compaction, what compaction must preserve, and how node ids
 * held from earlier trees resolve afterwards. Most cases scan a temporary folder, change files on
 * disk, name the changed folder in a change set and run an incremental update, which leaves dead
 * nodes behind. The compacted tree is then compared with the updated one. The order matters: the
 * base scan has to come before the disk changes, and the change set has to cover them, or the
 * update would have nothing to replace.
 */
#include "StorageEngine/TreeCompactor.h"

#include "StorageEngine/IncrementalScanner.h"
#include "StorageEngine/NodeReference.h"
#include "tests/StorageEngine/UpdateTestSupport.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using test::TempTree;

// A result whose fragments hold the given node counts; every node but the root is a bare file.
ScanResult resultWithFragments(std::int64_t concurrency, const std::vector<std::uint32_t>& counts,
                               std::int64_t dead) {
    // Only counts matter here. The nodes are not linked to each other, and the dead count is
    // passed to the tree as given without marking any node dead, so the result suits threshold
    // checks but not a walk.
    ScanResult result;
    result.configuration.setConcurrency(concurrency);
    std::vector<TreeFragment> fragments;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        TreeFragment& f = fragments.emplace_back(static_cast<std::int32_t>(k));
        for (std::uint32_t n = 0; n < counts[k]; ++n)
            f.append(NodeID::none(), NodeFlags(), 0, 0, 1, 0, "");
    }
    result.tree = ScanTree("/r", NodeID::make(0, 0), std::move(fragments), dead);
    return result;
}

TEST(TreeCompactor, AdvisesCompactionPastTheAppendedAndDeadThresholds) {
    struct Case {
        const char* name;
        std::uint32_t appended;
        std::int64_t dead;
        bool advised;
    };
    // Both limits are strict. With 1,000 base nodes, 500 appended is exactly half and does not
    // trigger, while 501 does. With 500 appended and 300 dead, 1,200 nodes are live and a quarter
    // is 300, so nothing triggers; at 301 dead, 1,199 are live, a quarter is 299.75 and compaction
    // is advised.
    const Case cases[] = {
        {"more than half as many appended as base nodes", 501, 0, true},
        {"exactly half appended and a quarter dead", 500, 300, false},
        {"dead nodes above a quarter of the live ones", 500, 301, true},
        {"a fresh scan", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Concurrency 4: fragments 0...4 are the base and hold 1,000 nodes, the delta follows.
        const ScanResult result = resultWithFragments(4, {1, 249, 250, 250, 250, c.appended}, c.dead);
        EXPECT_EQ(TreeCompactor::shouldCompact(result), c.advised);
    }
}

TEST(TreeCompactor, RebuildsAnUpdatedTreeFromItsLiveNodesWithTheSameTotals) {
    TempTree tree;
    tree.file("a/big", 9000);
    tree.file("a/b/c/f", 8000);
    tree.file("a/b/s", 10);
    tree.file("x/h", 7000);
    tree.hardLink("x/h", "y/h2");
    tree.file("y/z/g", 6000);
    const ScanResult base = test::scanFolder(tree.root().string(), 3);
    tree.file("a/new", 9500);
    fs::remove_all(tree.path("a/b/c"));
    ChangeSet changes;
    // Deep, because the removed folder sits below a/b and not directly in the reported folder.
    changes.insert(base.tree.rootPath + "/a", ChangeSet::Depth::deep);
    const auto outcome = IncrementalScanner{}.update(base, changes, test::fixtureOptions());
    ASSERT_TRUE(outcome.isUpdated());
    const ScanResult& updated = outcome.update()->result;
    // Without dead nodes the comparisons below would pass even if compaction dropped nothing.
    ASSERT_GT(updated.tree.deadNodeCount, 0);

    const ScanResult compacted = TreeCompactor::compact(updated, ScanConfiguration::Priority::utility);
    EXPECT_EQ(compacted.tree.deadNodeCount, 0);
    EXPECT_EQ(compacted.tree.nodeCount(), updated.tree.liveNodeCount());
    // The base was scanned with 3 as its second argument; the rebuilt tree is back to fragment 0
    // plus three more, with no delta fragment left over from the update.
    EXPECT_EQ(compacted.tree.fragments().size(), 4u);
    EXPECT_EQ(compacted.tree.root, NodeID::make(0, 0));
    EXPECT_EQ(test::describeTree(compacted.tree), test::describeTree(updated.tree));
    EXPECT_EQ(compacted.fileCount, updated.fileCount);
    EXPECT_EQ(compacted.directoryCount, updated.directoryCount);
    ASSERT_TRUE(compacted.hardLinks);
    EXPECT_EQ(test::indexedFiles(*compacted.hardLinks), test::indexedFiles(*updated.hardLinks));
    // Link sites are node ids, so they must be translated to the new numbering; an id copied from
    // the old tree could point at nothing or at another node.
    for (const NodeID site : compacted.hardLinks->linkSites)
        EXPECT_TRUE(compacted.tree.isLive(site));
    EXPECT_FALSE(TreeCompactor::shouldCompact(compacted));
    // The compacted result can be updated again like a fresh one.
    tree.file("y/more", 9000);
    ChangeSet again;
    // Shallow is enough here, since the new file lies directly in y.
    again.insert(compacted.tree.rootPath + "/y", ChangeSet::Depth::shallow);
    const auto second = IncrementalScanner{}.update(compacted, again, test::fixtureOptions());
    ASSERT_TRUE(second.isUpdated()) << describe(second);
    test::expectSameAsFreshScan(second.update()->result);
}

TEST(TreeCompactor, DropsAnIndexWhoseSiteWasNotReachedAndKeepsAMissingOne) {
    TempTree tree;
    tree.file("x/h", 7000);
    tree.hardLink("x/h", "y/h2");
    ScanResult base = test::scanFolder(tree.root().string(), 2);
    ASSERT_TRUE(base.hardLinks);
    // A site in a range nobody reaches any more.
    HardLinkIndex stale = *base.hardLinks;
    // The fragment exists but index 12345 is far past its few nodes, so the walk over live nodes
    // never meets this site. One unmatched site makes compaction give up the whole index instead
    // of keeping a partial one.
    stale.sites.back() = NodeID::make(base.tree.fragments().size() - 1, 12345);
    ScanResult withStale = base;
    withStale.hardLinks = HardLinkIndex(stale.fileIDs, stale.devices, stale.sites);
    EXPECT_FALSE(TreeCompactor::compactHere(withStale).hardLinks.has_value());

    // An absent index stays absent; compaction does not make an empty one in its place.
    ScanResult without = base;
    without.hardLinks.reset();
    EXPECT_FALSE(TreeCompactor::compactHere(without).hardLinks.has_value());

    TempTree empty;
    const ScanResult bare = test::scanFolder(empty.root().string(), 2);
    const ScanResult compacted = TreeCompactor::compactHere(bare);
    EXPECT_EQ(compacted.tree.nodeCount(), 1);
    // A scan without hard links has an index of size zero, which is distinct from having no index,
    // and that difference must survive compaction.
    ASSERT_TRUE(compacted.hardLinks);
    EXPECT_EQ(compacted.hardLinks->size(), 0u);
}

// Ids kept across a compaction or an update must never be read as live nodes of the new tree.
TEST(NodeReference, AStaleIdIsNeverReadAsALiveNode) {
    TempTree tree;
    tree.file("a/one", 9000);
    tree.file("a/two", 9000);
    tree.file("b/three", 9000);
    const ScanResult base = test::scanFolder(tree.root().string(), 2);
    const ScanStamp stamp{7, 1, 0};
    std::vector<NodeReference> held;
    // Starts at fragment 1, so the root at (0, 0) is not among the held ids.
    for (std::uint32_t f = 1; f < base.tree.fragments().size(); ++f) {
        for (std::uint32_t i = 0; i < base.tree.fragment(f).nodeCount(); ++i)
            held.push_back({stamp, NodeID::make(f, i)});
    }
    ASSERT_FALSE(held.empty());
    for (const NodeReference& reference : held)
        EXPECT_EQ(reference.resolve(stamp, base.tree), reference.node);

    // An update replaces nodes: their ids stay stored but dead.
    tree.file("a/three", 9000);
    ChangeSet changes;
    changes.insert(base.tree.rootPath + "/a", ChangeSet::Depth::shallow);
    const auto outcome = IncrementalScanner{}.update(base, changes, test::fixtureOptions());
    ASSERT_TRUE(outcome.isUpdated());
    const ScanResult& updated = outcome.update()->result;
    const ScanStamp afterUpdate = stamp.nextRevision();
    int deadButStored = 0;
    for (const NodeReference& reference : held) {
        // The old stamp alone is enough to refuse an id, even for nodes under b that the update
        // left in place.
        EXPECT_EQ(reference.resolve(afterUpdate, updated.tree), std::nullopt);
        // Even a holder that missed the new stamp cannot read a replaced node as live.
        const auto sameStamp = NodeReference{afterUpdate, reference.node}.resolve(afterUpdate, updated.tree);
        if (!updated.tree.isLive(reference.node)) {
            ++deadButStored;
            EXPECT_EQ(sameStamp, std::nullopt);
        }
    }
    // Proves that the branch above ran at least once.
    EXPECT_GT(deadButStored, 0);

    // A compaction renumbers every node: the stamp moves on and old ids resolve to nothing.
    const ScanResult compacted = TreeCompactor::compact(updated, ScanConfiguration::Priority::userInitiated);
    const ScanStamp afterCompaction = afterUpdate.nextRevision();
    for (const NodeReference& reference : held) {
        EXPECT_EQ(reference.resolve(afterCompaction, compacted.tree), std::nullopt);
    }
    // Ids past the compacted fragments are refused rather than read out of bounds.
    const NodeReference beyond{afterCompaction, NodeID::make(updated.tree.fragments().size() - 1, 0)};
    EXPECT_EQ(beyond.resolve(afterCompaction, compacted.tree), std::nullopt);
    EXPECT_NE(afterCompaction, stamp);
    // A new scan raises the middle number from 1 to 2 and keeps the 7.
    EXPECT_EQ(stamp.nextScan(), (ScanStamp{7, 2, 0}));
}

} // namespace
} // namespace kelvarin
