/*
 * Checks how a scan preview is turned into a few folder lines, and how such lines become shares
 * and light levels for at most five folders. The preview is a flat vector in which a node names
 * its parent by position; the first tests find the scope in it and list two levels below. The
 * later ones feed hand-made lines, remembered folders or listed names to the readout. The calls
 * are static and work on plain values, so no scan or clock is involved.
 */
#include "Features/Explorer/ExplorerGateReadout.h"

#include "Rules/Classification.h"
#include "StorageEngine/ScanPreview.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using Node = ScanPreview::Node;
using Folder = ExplorerGateReadout::Folder;

// `parent` is a position in the preview's vector, while `id` is the NodeID that Classification is
// keyed by. The default id 0 serves previews whose categories are not looked up.
Node node(std::string name, std::optional<std::int64_t> parent, std::int64_t depth, std::int64_t bytes,
          bool complete = true, std::uint32_t id = 0) {
    return Node{.name = std::move(name),
                .node = NodeID{id},
                .parent = parent,
                .depth = depth,
                .allocatedBytes = bytes,
                .isComplete = complete};
}

// "/" holding home (with ann and bob) and usr.
ScanPreview disk() {
    // Home sits at position 1 but has id 2, so mixing up the two numbers makes the tests fail.
    return ScanPreview({node("/", std::nullopt, 0, 1000, false, 1), node("home", 0, 1, 600, false, 2),
                        node("usr", 0, 1, 300, true, 3), node("ann", 1, 2, 500, false, 4),
                        node("bob", 1, 2, 100, true, 5)});
}

TEST(ExplorerPreviewLines, TheScopeIsItsDeepestHeldAncestor) {
    const ScanPreview preview = disk();
    struct Case {
        std::string root;
        std::optional<std::int64_t> index;
    };
    // Music and carl are not in the preview, so the lookup climbs to ann (3) and home (1); the
    // extra slashes after /usr must not hide it.
    const Case cases[] = {
        {"/", 0}, {"/home", 1}, {"/home/ann", 3}, {"/home/ann/Music", 3}, {"/home/carl", 1}, {"/usr//", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExplorerPreviewLines::rootIndex(c.root, preview), c.index) << c.root;
    // An empty preview has no root to fall back on, so the answer is no index rather than 0.
    EXPECT_EQ(ExplorerPreviewLines::rootIndex("/x", ScanPreview()), std::nullopt);
    // A scope outside the preview's root takes its root.
    const ScanPreview mounted({node("/media/usb", std::nullopt, 0, 10)});
    EXPECT_EQ(ExplorerPreviewLines::rootIndex("/home", mounted), 0);
}

TEST(ExplorerPreviewLines, TwoLevelsLargestFirstWithSharesAndInheritedCategories) {
    Classification classification;
    classification.categories.emplace(NodeID{2}, DataCategory::documents);
    classification.categories.emplace(NodeID{5}, DataCategory::media);
    const auto lines = ExplorerPreviewLines::lines("/", disk(), classification);
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0].name, "home");
    EXPECT_EQ(lines[0].depth, 0);
    // 600 of the root's 1000 bytes.
    EXPECT_DOUBLE_EQ(lines[0].share, 0.6);
    EXPECT_EQ(lines[1].name, "ann");
    EXPECT_EQ(lines[1].depth, 1);
    EXPECT_EQ(lines[1].category, DataCategory::documents); // its parent's
    EXPECT_EQ(lines[2].name, "bob");
    EXPECT_EQ(lines[2].category, DataCategory::media);
    EXPECT_EQ(lines[3].name, "usr");
    // Neither usr nor the root above it has a category, so there is nothing to inherit.
    EXPECT_EQ(lines[3].category, std::nullopt);
    // Only one level below the scope's folder, and none below the preview's last level.
    EXPECT_EQ(ExplorerPreviewLines::lines("/home", disk(), classification).size(), 2U);
    EXPECT_TRUE(ExplorerPreviewLines::lines("/home/ann", disk(), classification).empty());
}

std::vector<ExplorerPreviewLines::Line> topLines(std::vector<std::pair<std::int64_t, bool>> sizes) {
    std::vector<ExplorerPreviewLines::Line> lines;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        lines.push_back({.id = std::int64_t(i),
                         .name = "f" + std::to_string(i),
                         .size = sizes[i].first,
                         .isComplete = sizes[i].second});
    return lines;
}

TEST(ExplorerGateReadout, CountedFoldersShareTheLargest) {
    const auto three =
        ExplorerGateReadout::folders({}, topLines({{400, true}, {100, true}, {50, false}}), {}, false);
    ASSERT_EQ(three.size(), 3U);
    // Shares are measured against the largest folder, not the sum: 100 / 400 = 0.25 and 50 / 400 =
    // 0.125.
    EXPECT_EQ(std::vector<double>({three[0].share, three[1].share, three[2].share}),
              std::vector<double>({1, 0.25, 0.125}));
    // The incomplete folder stays dim at 0.35.
    EXPECT_EQ(std::vector<double>({three[0].lit, three[1].lit, three[2].lit}),
              std::vector<double>({1, 1, 0.35}));
    EXPECT_EQ(three[0].bytes, 400);

    const auto seven = ExplorerGateReadout::folders(
        {},
        topLines({{700, true}, {600, true}, {500, true}, {400, true}, {350, true}, {20, true}, {10, true}}),
        {}, false);
    // Seven lines are cut to five, so the last one kept is 350 of 700.
    ASSERT_EQ(seven.size(), 5U);
    EXPECT_DOUBLE_EQ(seven[4].share, 0.5);

    // With a largest size of 0 the share must be 0; a plain 0 / 0 would give NaN, which equals
    // nothing.
    const auto zero = ExplorerGateReadout::folders({}, topLines({{0, true}, {0, false}}), {}, false);
    EXPECT_EQ(zero[0].share, 0);
    EXPECT_EQ(zero[1].share, 0);
}

TEST(ExplorerGateReadout, RememberedFoldersWhileScanningElseListedNames) {
    const std::vector<Folder> remembered{{.name = "Music", .bytes = 40, .share = 1, .lit = 0.35}};
    const std::vector<std::string> listed{"A", "B", "C", "D", "E", "F"};
    // With the last argument false, remembered folders win over listed names and are lit fully,
    // whatever light they were stored with.
    const auto scanning = ExplorerGateReadout::folders(listed, {}, remembered, false);
    ASSERT_EQ(scanning.size(), 1U);
    EXPECT_EQ(scanning[0].lit, 1);
    EXPECT_EQ(scanning[0].bytes, 40);

    const auto idle = ExplorerGateReadout::folders(listed, {}, remembered, true);
    ASSERT_EQ(idle.size(), 5U);
    EXPECT_EQ(idle[0], (Folder{.name = "A"}));
    EXPECT_TRUE(ExplorerGateReadout::folders({}, {}, {}, true).empty());
}

TEST(ExplorerGateReadout, TheSweepLightsBranchesFromTheLeft) {
    const std::vector<Folder> five{
        {.name = "a"}, {.name = "b"}, {.name = "c"}, {.name = "d", .lit = 0.35}, {.name = "e"}};
    // The fourth folder keeps its own 0.35 until the sweep reaches it, and the sweep then raises
    // it to 1.
    EXPECT_EQ(ExplorerGateReadout::lights(five, 0.5), (std::vector<double>{1, 1, 1, 0.35, 0}));
    EXPECT_EQ(ExplorerGateReadout::lights(five, 0), (std::vector<double>{0, 0, 0, 0.35, 0}));
    EXPECT_EQ(ExplorerGateReadout::lights(five, 1), (std::vector<double>{1, 1, 1, 1, 1}));
}

} // namespace
} // namespace kelvarin
