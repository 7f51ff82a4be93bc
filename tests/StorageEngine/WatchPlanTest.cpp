/*
 * Checks how a scan root is divided into event streams, and which folders must be read again when
 * a stream loses events. The tests describe a disk as nested Layout values, turn it into a
 * ScanTree with buildTree, and pass that with a scope to WatchPlan::split. Streams are known by
 * their index in the plan, which is also how children name their parent and how a lost stream is
 * reported.
 */
#include "StorageEngine/WatchPlan.h"

#include <gtest/gtest.h>

#include <deque>

namespace kelvarin {

namespace {

// items is taken as given, not summed from the children, so counts can be set right at the split
// limit. An aggregate flag in extra makes the entry a file node instead of a folder.
struct Layout {
    std::string name;
    std::int64_t items = 0;
    std::vector<Layout> children = {};
    NodeFlags extra = {};
};

// Lays the tree out breadth first in one fragment so every folder's children are contiguous.
ScanTree buildTree(const std::string& rootPath, const Layout& root) {
    TreeFragment fragment(0);
    const NodeID rootID = fragment.append(NodeID::none(), NodeFlags::ofKind(NodeKind::directory), 0, 0,
                                          static_cast<std::uint32_t>(root.items), 0, rootPath);
    std::deque<std::pair<const Layout*, NodeID>> queue{{&root, rootID}};
    while (!queue.empty()) {
        // Copied out of the queue, since a reference would dangle after pop_front.
        const auto [layout, id] = queue.front();
        queue.pop_front();
        if (layout->children.empty())
            continue;
        // Recorded before the children are appended, so the current node count is the index the
        // first child will get.
        fragment.childStart[id.index()] = NodeID::make(0, fragment.nodeCount());
        fragment.childCount[id.index()] = static_cast<std::uint32_t>(layout->children.size());
        for (const auto& child : layout->children) {
            const NodeFlags flags =
                NodeFlags::ofKind(child.extra.contains(NodeFlags::aggregate) ? NodeKind::file
                                                                             : NodeKind::directory) |
                child.extra;
            const NodeID childID =
                fragment.append(id, flags, 0, 0, static_cast<std::uint32_t>(child.items), 0, child.name);
            queue.emplace_back(&child, childID);
        }
    }
    return ScanTree(rootPath, rootID, {std::move(fragment)});
}

const WatchScope scope{"/",
                       1,
                       {{"/Users", "Users"},
                        {"/Applications", "Applications"},
                        {"/Library", "Library"},
                        {"/System/Library/Caches", "SLC"}},
                       {}};

// Counts sit around the tests' minimum of 2'000: Library just reaches it, tom at 1'999 just
// misses. Volumes and System are large but not mapped in scope, so they get no stream, while
// Caches below System does.
const Layout disk{"/",
                  40'000,
                  {
                      {"Users", 9'000, {{"ann", 5'000}, {"bob", 2'500}, {"tom", 1'999}}},
                      {"Applications", 3'000},
                      {"System", 12'000, {{"Library", 12'000, {{"Caches", 2'200}}}}},
                      {"Library", 2'000},
                      {"Volumes", 50'000, {}, NodeFlags::mountPoint},
                      {"", 900, {}, NodeFlags::aggregate},
                  }};

std::vector<std::string> roots(const WatchPlan& plan) {
    std::vector<std::string> out;
    for (const auto& s : plan.streams)
        out.push_back(s.root);
    return out;
}

} // namespace

// The root's covered folders are taken first, by falling count, and folders inside them come
// after. So with room for three streams, /Applications at 3'000 is chosen ahead of /Users/ann at
// 5'000.
TEST(WatchPlan, SplitsTheLargestCoveredSubtreesIntoStreams) {
    const auto tree = buildTree("/", disk);
    const auto plan = WatchPlan::split(scope, tree, 64, 2000);
    EXPECT_EQ(roots(plan), (std::vector<std::string>{"/", "/Users", "/Applications", "/System/Library/Caches",
                                                     "/Library", "/Users/ann", "/Users/bob"}));
    EXPECT_EQ(plan.streams[0], (WatchPlan::Stream{"/", "", std::nullopt}));
    EXPECT_EQ(plan.streams[3], (WatchPlan::Stream{"/System/Library/Caches", "SLC", 0}));
    // The last value is the index of the stream this one was split from, here 1 for /Users; the
    // scan root's stream has none.
    EXPECT_EQ(plan.streams[5], (WatchPlan::Stream{"/Users/ann", "Users/ann", 1}));
    EXPECT_EQ(plan.childRoots(1), (std::vector<std::string>{"/Users/ann", "/Users/bob"}));

    EXPECT_EQ(roots(WatchPlan::split(scope, tree, 3, 2000)),
              (std::vector<std::string>{"/", "/Users", "/Applications"}));
    EXPECT_EQ(WatchPlan::split(scope, tree, 1, 2000), WatchPlan::single(scope));
    EXPECT_EQ(WatchPlan::split(scope, buildTree("/elsewhere", disk), 64, 2000).streams.size(), 1u);
}

// The limit of 2 leaves room for one split, so the tie decides: /a wins although /b comes first in
// both the scope and the tree.
TEST(WatchPlan, EqualCountsSplitTheSmallerPathFirst) {
    const WatchScope ab{"/", 1, {{"/b", "b"}, {"/a", "a"}}, {}};
    const auto tree = buildTree("/", Layout{"/", 6'000, {{"b", 3'000}, {"a", 3'000}}});
    EXPECT_EQ(roots(WatchPlan::split(ab, tree, 2, 2000)), (std::vector<std::string>{"/", "/a"}));
}

// Lost events are made up for by reading the stream's region again. ann and bob have streams of
// their own and are left out, while zed was watched by the lost one and must be read deep.
TEST(WatchPlan, MakesUpForALostStreamByItsRegion) {
    const auto plan = WatchPlan::split(scope, buildTree("/", disk), 64, 2000);
    using Depth = FolderChanges::Depth;

    // A stream with child streams: its root shallow, its other subfolders deep.
    auto users = plan.lostStreamChanges(1, true, std::vector<std::string>{"ann", "bob", "zed"});
    EXPECT_EQ(users.folders,
              (std::map<std::string, Depth>{{"/Users", Depth::shallow}, {"/Users/zed", Depth::deep}}));
    EXPECT_EQ(users.lostStreams, std::vector<std::int64_t>{1});
    EXPECT_FALSE(users.fullRescan);

    // The scan root's stream whose subfolders cannot be listed.
    EXPECT_EQ(plan.lostStreamChanges(0, true, std::nullopt).fullRescan,
              WatchRescanReason::eventsDropped(EventLoss::rootDelivery));
    // With no child streams the loss spans the whole scope, so knowing the subfolders does not
    // avoid the full rescan. The flag picks the reason: rootMerged for false, rootDelivery for
    // true.
    EXPECT_EQ(
        WatchPlan::single(scope).lostStreamChanges(0, false, std::vector<std::string>{"Users"}).fullRescan,
        WatchRescanReason::eventsDropped(EventLoss::rootMerged));
    // A leaf stream: its root deep.
    EXPECT_EQ(plan.lostStreamChanges(5, false, std::nullopt).folders,
              (std::map<std::string, Depth>{{"/Users/ann", Depth::deep}}));
    // A number the plan does not know.
    const auto unknown = plan.lostStreamChanges(99, false, std::nullopt);
    // An unknown number gives no region to read again, so everything is rescanned and no stream is
    // named as lost.
    EXPECT_EQ(unknown.fullRescan, WatchRescanReason::eventsDropped(EventLoss::unknownStream));
    EXPECT_TRUE(unknown.lostStreams.empty());
}

} // namespace kelvarin
