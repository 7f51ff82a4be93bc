/*
 * These tests follow picked nodes from the checkboxes to the Review list. ExplorerSelection keeps
 * a set of checked nodes in which no node lies inside another, and asks the policy before adding
 * one. ExplorerPicking::pick then compares nodes with the real disk and returns review items plus
 * counts of what it left out. The Picking fixture writes the same files to a temporary folder and
 * to a scan tree; a test builds the tree first and changes the disk afterwards, so that the two
 * differ in a known way.
 */
#include "Features/Explorer/ExplorerPicking.h"
#include "Features/Explorer/ExplorerPickPolicy.h"
#include "Features/Explorer/ExplorerSelection.h"

#include "Rules/MatchContext.h"
#include "Rules/RuleSet.h"
#include "tests/Features/LargeFiles/LargeFilesFixtures.h"
#include "tests/Rules/RulesTreeFixture.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <limits>

namespace kelvarin::ExplorerPicking {
// GoogleTest finds this function through the argument's namespace, so it has to stay in the
// namespace of LeftOut. A failed comparison then shows the five counts by name.
void PrintTo(const LeftOut& l, std::ostream* out) {
    *out << "{changed " << l.changed << ", synced " << l.synced << ", unreadable " << l.unreadable
         << ", notAllowed " << l.notAllowed << ", notChecked " << l.notChecked << "}";
}
} // namespace kelvarin::ExplorerPicking

namespace kelvarin {
namespace {

using test::RulesTreeFixture;
using LeftOut = ExplorerPicking::LeftOut;

// The home must be spelled as in the tree's paths, or the policy finds no home in it. By default
// nothing is in review or moved.
ExplorerPickPolicy policyOf(const ScanTree& tree, const std::string& home, ReviewState review = {}) {
    return ExplorerPickPolicy::build(tree, test::rulesFor(home), MatchContext::standard(), HomePlaces{},
                                     review);
}

TEST(ExplorerSelection, ChecksOnlyAvailableNodesOutsideCheckedFolders) {
    const ScanTree tree = RulesTreeFixture("/home/al")
                              .file("work/a/one", 10)
                              .file("work/a/two", 20)
                              .file("work/b", 40)
                              .file(".ssh/id", 5)
                              .build();
    const auto at = [&](std::string_view relative) { return RulesTreeFixture::find(tree, relative); };
    const ExplorerPickPolicy policy = policyOf(tree, "/home/al");
    ExplorerSelection selection;
    EXPECT_TRUE(selection.setChecked(true, at("work/a/one"), policy));
    EXPECT_FALSE(selection.setChecked(true, at("work/a/one"), policy)); // already checked
    EXPECT_TRUE(selection.setChecked(true, at("work/b"), policy));
    // 10 bytes of work/a/one plus 40 of work/b.
    EXPECT_EQ(selection.bytes(tree), 50);
    // A folder absorbs the checked nodes inside it; nothing counts twice.
    EXPECT_TRUE(selection.setChecked(true, at("work/a"), policy));
    EXPECT_EQ(selection.checked, (std::unordered_set<NodeID>{at("work/a"), at("work/b")}));
    // The folder work/a counts 10 + 20 = 30 and work/b 40. If work/a/one had stayed in the set,
    // its 10 bytes would be added twice.
    EXPECT_EQ(selection.bytes(tree), 70);
    // Inside a checked folder, or not available: refused.
    EXPECT_FALSE(selection.setChecked(true, at("work/a/two"), policy));
    EXPECT_EQ(selection.checkedAncestor(at("work/a/two"), tree), at("work/a"));
    EXPECT_FALSE(selection.setChecked(true, at(".ssh"), policy));
    EXPECT_FALSE(selection.setChecked(true, tree.root, policy));
    // Unchecking always works, and says whether it changed anything.
    EXPECT_TRUE(selection.setChecked(false, at("work/a"), policy));
    EXPECT_FALSE(selection.setChecked(false, at("work/a"), policy));
    EXPECT_EQ(selection.checkedAncestor(at("work/a/two"), tree), std::nullopt);

    // work/b could be checked with the original policy, and each round starts with an empty
    // selection. So the refusal can only come from the disk state.
    for (const ReviewState& state : {ReviewState{.isDisconnected = true}, ReviewState{.otherDisk = "USB"}}) {
        ExplorerSelection other;
        EXPECT_FALSE(other.setChecked(true, at("work/b"), policy.withReview(state)));
    }
}

TEST(ExplorerSelection, BytesStopAtTheLargestInt64) {
    constexpr std::int64_t huge = std::numeric_limits<std::int64_t>::max() - 10;
    // Built by hand to control the sizes directly. Each file is 10 below the largest value, so
    // adding the two would overflow a signed 64-bit integer, which is undefined behaviour in C++.
    TreeFragment fragment(0);
    const NodeID root =
        fragment.append(NodeID::none(), NodeFlags::ofKind(NodeKind::directory), huge, huge, 2, 0, "/r");
    const NodeID a = fragment.append(root, NodeFlags::ofKind(NodeKind::file), huge, huge, 1, 0, "a");
    const NodeID b = fragment.append(root, NodeFlags::ofKind(NodeKind::file), huge, huge, 1, 0, "b");
    // The children of a folder are a run of neighbouring nodes, given by the first one and a
    // count. That is why a and b are appended one after the other. The links must be set before
    // the fragment is moved into the tree.
    fragment.childStart[root.index()] = a;
    fragment.childCount[root.index()] = 2;
    const ScanTree tree("/r", root, {std::move(fragment)});
    const ExplorerSelection selection{.checked = {a, b}};
    EXPECT_EQ(selection.bytes(tree), std::numeric_limits<std::int64_t>::max());
}

// A home on the disk mirrored by a scan tree of it: each case changes the disk after the "scan".
struct Picking : ::testing::Test {
    static constexpr std::int64_t scanSecond = 1'700'000'000;
    // The order of these members matters: root is read from disk, home from root, and fixture and
    // rules from those. C++ initialises members in the order they are declared.
    test::TempTree disk;
    std::string root = disk.root().string();
    std::string home = root + "/home";
    RulesTreeFixture fixture{root};
    // Empty until the test assigns fixture.build(). Both at() and pick() read it, so the tree must
    // be built before they are called.
    ScanTree tree;
    RuleSet rules = test::rulesFor(home);
    std::chrono::system_clock::time_point scannedAt{std::chrono::seconds(scanSecond)};

    void file(const std::string& relative, std::int64_t size, NodeFlags flags = {}) {
        disk.file("home/" + relative, static_cast<std::uint64_t>(size));
        // Set after writing, because writing the file gives it the current time. The tree gets the
        // same second, so an untouched file matches its scan.
        disk.setModificationTime("home/" + relative, scanSecond - 50);
        fixture.file("home/" + relative, size, scanSecond - 50, flags);
    }
    NodeID at(const std::string& relative) const { return RulesTreeFixture::find(tree, "home/" + relative); }
    ExplorerPicking::Result pick(const std::vector<NodeID>& nodes, std::stop_token stop = {}) const {
        return ExplorerPicking::pick(nodes, policyOf(tree, home), *rules.explorerUserPicked(), scannedAt,
                                     stop);
    }
};

TEST_F(Picking, AFolderAndAFileInItGiveOneUnselectedItem) {
    file("docs/a.txt", 100);
    // Creating a.txt gave the folder the current time, which is later than the scan. Without this
    // line docs would count as changed, like the folder "newer" in the next test.
    disk.setModificationTime("home/docs", scanSecond - 100);
    file("same.bin", 4096);
    tree = fixture.build();
    // docs is given twice and also covers docs/a.txt, so four nodes become two items. The dropped
    // ones are not counted as left out.
    const auto result = pick({at("same.bin"), at("docs/a.txt"), at("docs"), at("docs")});
    ASSERT_EQ(result.items.size(), 2u);
    EXPECT_EQ(result.leftOut, LeftOut{});
    // In node order: the folder was stored before the file.
    EXPECT_EQ(result.items[0].path(), home + "/docs");
    EXPECT_EQ(result.items[1].path(), home + "/same.bin");
    for (const ReviewItem& item : result.items) {
        EXPECT_FALSE(item.isSelected);
        EXPECT_EQ(item.source, ModuleID::explorer);
        EXPECT_EQ(item.ruleID, "explorer.user-picked");
    }
}

TEST_F(Picking, CountsWhatChangedSinceTheScan) {
    for (const char* name : {"grown", "touched", "gone", "nowFolder", "nowLink"})
        file(name, 100);
    file("dup", 7, NodeFlags::hardLinkDuplicate);
    file("dup-first", 100);
    fixture.folder("home/newer", scanSecond - 100);
    disk.folder("home/newer");
    disk.file("home/newer/inside", 1);
    // Comes after the file inside was created, since that also changes the folder's time. The
    // folder is now 100 seconds newer than the scan.
    disk.setModificationTime("home/newer", scanSecond + 100);
    tree = fixture.build();

    disk.file("home/grown", 150);
    // Puts the old time back, so that only the size, 150 instead of 100, gives the change away.
    disk.setModificationTime("home/grown", scanSecond - 50);
    // One second later than recorded but still before the scan, with the same size. The time must
    // equal the recorded one; being older than the scan is not enough for a file.
    disk.setModificationTime("home/touched", scanSecond - 49);
    std::filesystem::remove(disk.path("home/gone"));
    std::filesystem::remove(disk.path("home/nowFolder"));
    disk.folder("home/nowFolder");
    std::filesystem::remove(disk.path("home/nowLink"));
    // The target has the size and time that the scan recorded for nowLink. Only a check that does
    // not follow the link can see the difference.
    disk.symlink("dup-first", "home/nowLink");
    // Another link of a counted file: as scanned whatever its size, as long as its second holds.
    std::filesystem::remove(disk.path("home/dup"));
    std::filesystem::create_hard_link(disk.path("home/dup-first"), disk.path("home/dup"));
    disk.setModificationTime("home/dup", scanSecond - 50);

    const auto result = pick(
        {at("grown"), at("touched"), at("gone"), at("nowFolder"), at("nowLink"), at("newer"), at("dup")});
    // The six are grown, touched, gone, nowFolder, nowLink and newer.
    EXPECT_EQ(result.leftOut, LeftOut{.changed = 6});
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].path(), home + "/dup");
}

// A folder on the way that became a link leads somewhere the scan never saw: what is there now
// may look just as scanned, but it is not the item that was picked.
TEST_F(Picking, AFolderOnTheWayThatBecameALinkCountsAsChanged) {
    file("docs/inner/a.txt", 100);
    file("docs/b.txt", 100);
    tree = fixture.build();

    disk.folder("elsewhere");
    // A rename keeps the size and time of the files inside, so through the link both paths still
    // show what was scanned. One picked file lies directly below the link and the other a folder
    // deeper.
    std::filesystem::rename(disk.path("home/docs"), disk.path("elsewhere/docs"));
    disk.symlink("../elsewhere/docs", "home/docs");

    const auto result = pick({at("docs/inner/a.txt"), at("docs/b.txt")});
    EXPECT_EQ(result.leftOut, LeftOut{.changed = 2});
    EXPECT_TRUE(result.items.empty());
}

TEST_F(Picking, RefusesWhatThePolicyOrTheRuleDoesNotAllow) {
    file("plain", 10);
    file("odd\xFF", 10);
    file(".hidden", 10);
    tree = fixture.build();
    const auto result = pick({at("plain"), at("odd\xFF"), at(".hidden")});
    // App data is not allowed. A name that is not UTF-8 keeps its bytes: the Review list stores
    // the item's path percent-encoded.
    EXPECT_EQ(result.leftOut, LeftOut{.notAllowed = 1});
    ASSERT_EQ(result.items.size(), 2u);
    EXPECT_EQ(result.items[1].path(), home + "/odd\xFF");
    // By default dump() throws on a string that is not valid UTF-8, so this also proves that the
    // raw byte does not reach the JSON.
    EXPECT_TRUE(ReviewItem::fromJson(nlohmann::json::parse(result.items[1].toJson().dump())));
    // The disk's root holds them all: it alone is looked at, and refused.
    EXPECT_EQ(pick({at("plain"), tree.root}).leftOut, LeftOut{.notAllowed = 1});

    // A copy of the right rule that differs only in its risk. The policy allows both nodes, so
    // their refusal comes from the rule alone.
    CleanupRule other = *rules.explorerUserPicked();
    other.risk = Risk::low;
    const auto refused =
        ExplorerPicking::pick({at("plain"), at("odd\xFF")}, policyOf(tree, home), other, scannedAt);
    EXPECT_TRUE(refused.items.empty());
    EXPECT_EQ(refused.leftOut, LeftOut{.notAllowed = 2});
}

TEST_F(Picking, ACancelCountsTheRestNotChecked) {
    file("a", 10);
    file("b", 10);
    tree = fixture.build();
    std::stop_source stop;
    // Requested before the call, so the result does not depend on timing: neither node is looked
    // at, and both are counted as not checked.
    stop.request_stop();
    const auto result = pick({at("a"), at("b")}, stop.get_token());
    EXPECT_TRUE(result.items.empty());
    EXPECT_EQ(result.leftOut, LeftOut{.notChecked = 2});
}

} // namespace
} // namespace kelvarin
