/*
 * Checks how a classified tree becomes the storage breakdown: group totals, the largest items, the
 * remainders and the space that was not scanned. The data takes two steps, first a BreakdownIndex
 * over the tree, its classification and the rules, then buildStorageBreakdown, which adds the used
 * bytes and the scan state. Most tests run both steps on a finished ScanTree through build, while
 * one uses a preview tree that is still being counted. Some classifications are altered by hand
 * afterwards, so that totals and tree disagree on purpose.
 */
#include "Features/Overview/PreviewBreakdownTree.h"
#include "Features/Overview/StorageBreakdownBuilding.h"
#include "tests/Features/Overview/BreakdownFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace kelvarin {
namespace {

using test::classifyByHand;
using test::RulesTreeFixture;
using namespace std::chrono_literals;

using ScanIndex = BreakdownIndex<ScanBreakdownTree>;

// A fixed moment shared by all tests, because the date is part of what makes two states equal.
const auto kScanned = std::chrono::system_clock::time_point(1'700'000'000s);

// The same rule set has to go into both steps: the index is built with it and the breakdown reads
// it again.
StorageBreakdown build(const ScanTree& tree, const Classification& classification, const RuleSet& rules,
                       std::optional<std::int64_t> used, StorageBreakdown::State state) {
    const ScanIndex index(ScanBreakdownTree(tree), classification, rules);
    return buildStorageBreakdown(index, rules, used, state);
}

// 100 bytes in all, 70 of them in Documents, so that shares are easy to follow in the tests.
ScanTree sampleTree() {
    return RulesTreeFixture("/")
        .file("Users/me/Documents/a.pdf", 40)
        .file("Users/me/Documents/b.pdf", 30)
        .file("Users/me/Music/song", 20)
        .file("opt/tool", 10)
        .build();
}

TEST(StorageBreakdown, EmptyHasNoGroupsAndABuiltOneHasAllSevenInOrder) {
    // detail returns null for a group that is absent, so callers have to check the pointer unless
    // the breakdown was built.
    for (const BreakdownGroup g : allBreakdownGroupCases)
        EXPECT_EQ(StorageBreakdown::empty().detail(g), nullptr);
    const ScanTree tree = sampleTree();
    const auto breakdown =
        build(tree, {}, test::rulesFor("/Users/me"), 500, StorageBreakdown::State::finished(kScanned));
    ASSERT_EQ(breakdown.groups.size(), 7u);
    // The order follows allBreakdownGroupCases and not the sizes, and groups are present even
    // though nothing was classified.
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(breakdown.groups[i].group, allBreakdownGroupCases[i]);
        EXPECT_NE(breakdown.detail(allBreakdownGroupCases[i]), nullptr);
    }
    EXPECT_EQ(name(allBreakdownGroupCases[1]), "appData");
    EXPECT_EQ(parse<BreakdownGroup>("other"), BreakdownGroup::other);
}

TEST(StorageBreakdown, StatesCompareByCaseAndDate) {
    using State = StorageBreakdown::State;
    EXPECT_EQ(State::counting(), State::counting());
    // Same date but another case, then the same case with another date: either difference is
    // enough.
    EXPECT_NE(State::finished(kScanned), State::stopped(kScanned));
    EXPECT_NE(State::finished(kScanned), State::finished(kScanned + 1s));
    // The two breakdowns differ in their state alone, so the state has to take part in comparing
    // whole breakdowns.
    StorageBreakdown a = StorageBreakdown::zero(10, State::finished(kScanned));
    StorageBreakdown b = StorageBreakdown::zero(10, State::stopped(kScanned));
    EXPECT_NE(a, b);
    // Kinds: the same rule with another isGroup flag, a package with and without an owner.
    const CleanupRule rule = test::cleanupRule("r", "e", {});
    EXPECT_NE(BreakdownItem::Kind(BreakdownItem::Recognized{rule, true}),
              BreakdownItem::Kind(BreakdownItem::Recognized{rule, false}));
    EXPECT_NE(BreakdownItem::Kind(BreakdownItem::Package{{std::nullopt, "s", std::nullopt}}),
              BreakdownItem::Kind(BreakdownItem::Package{{"Owner", "s", std::nullopt}}));
}

TEST(StorageBreakdown, TotalsAgainstTheUsedBytes) {
    using State = StorageBreakdown::State;
    const ScanTree tree = sampleTree(); // 100 bytes
    // Documents is the one classified folder, so the 20 bytes of Music and the 10 of opt fall to
    // the other group.
    const Classification classification =
        classifyByHand(tree, {{"Users/me/Documents", DataCategory::documents, "documents.user-folders"}});
    struct Case {
        const char* name;
        std::optional<std::int64_t> used;
        State state;
        std::optional<std::int64_t> notScanned;
        std::int64_t scale;
    };
    // The unscanned space is used minus counted, 400 - 100 = 300, and is given just when the used
    // bytes are known and the scan has ended; while counting, the gap would include folders not
    // reached yet. With 60 used the difference would be -40 and is held at 0. The scale is the
    // larger of used and counted, so 60 against 100 gives 100 and the groups still fit.
    const Case cases[] = {
        {.name = "used unknown",
         .used = std::nullopt,
         .state = State::finished(kScanned),
         .notScanned = std::nullopt,
         .scale = 100},
        {.name = "counting",
         .used = 400,
         .state = State::counting(),
         .notScanned = std::nullopt,
         .scale = 400},
        {.name = "finished",
         .used = 400,
         .state = State::finished(kScanned),
         .notScanned = 300,
         .scale = 400},
        {.name = "used below counted",
         .used = 60,
         .state = State::stopped(kScanned),
         .notScanned = 0,
         .scale = 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto breakdown = build(tree, classification, test::rulesFor("/Users/me"), c.used, c.state);
        EXPECT_EQ(breakdown.counted, 100);
        EXPECT_EQ(breakdown.notScanned, c.notScanned);
        EXPECT_EQ(breakdown.scale, c.scale);
        EXPECT_EQ(breakdown.state, c.state);
        EXPECT_EQ(breakdown.detail(BreakdownGroup::documents)->bytes, 70);
        EXPECT_EQ(breakdown.detail(BreakdownGroup::other)->bytes, 30);
    }
    // With nothing counted, all 250 used bytes are unscanned and also set the scale.
    const auto zero = StorageBreakdown::zero(250, State::finished(kScanned));
    EXPECT_EQ(zero.groups.size(), 7u);
    EXPECT_EQ(zero.notScanned, 250);
    EXPECT_EQ(zero.scale, 250);
}

TEST(StorageBreakdown, GroupDetailsAndRemainders) {
    const ScanTree tree = sampleTree();
    Classification classification =
        classifyByHand(tree, {{"Users/me/Documents", DataCategory::documents, "documents.user-folders"},
                              {"Users/me/Music", DataCategory::media, "media.user-folders"}});
    // A group whose total went negative, and a group with bytes but nothing rankable.
    classification.totals.setTotal(DataCategory::system, -5);
    // No node in the tree is classified as developer, so this total has no item behind it.
    classification.totals.setTotal(DataCategory::developer, 8);
    // Listed items adding up to more than the group's total never give a negative remainder.
    classification.totals.setTotal(DataCategory::media, 15);
    const auto breakdown = build(tree, classification, test::rulesFor("/Users/me"), 1000,
                                 StorageBreakdown::State::finished(kScanned));

    // Both files are listed and 40 + 30 makes up the whole group, so neither bytes nor items
    // remain.
    const auto* documents = breakdown.detail(BreakdownGroup::documents);
    ASSERT_EQ(documents->largest.size(), 2u);
    EXPECT_EQ(documents->largest[0].name, "a.pdf");
    EXPECT_EQ(documents->largest[0].location, "~/Documents");
    EXPECT_EQ(documents->remainingBytes, 0);
    EXPECT_EQ(documents->remainingCount, 0);

    // The total of -5 is shown as 0, and the remainder follows it.
    const auto* system = breakdown.detail(BreakdownGroup::system);
    EXPECT_EQ(system->bytes, 0);
    EXPECT_TRUE(system->largest.empty());
    EXPECT_EQ(system->remainingBytes, 0);

    // With no item to list, all 8 bytes go to the remainder, so the group's sum still holds.
    const auto* developer = breakdown.detail(BreakdownGroup::developer);
    EXPECT_EQ(developer->bytes, 8);
    EXPECT_TRUE(developer->largest.empty());
    EXPECT_EQ(developer->remainingBytes, 8);

    // The song has 20 bytes against a total of 15; the remainder of -5 is held at 0.
    const auto* media = breakdown.detail(BreakdownGroup::media);
    EXPECT_EQ(media->largest.size(), 1u);
    EXPECT_EQ(media->remainingBytes, 0);

    // The sum is 103 and uses the corrected group values: had the -5 of system been added, it
    // would be 98. The last 10 bytes are opt/tool in the other group.
    EXPECT_EQ(breakdown.counted, 70 + 15 + 8 + 10);
    ASSERT_FALSE(breakdown.largest.empty());
    EXPECT_EQ(breakdown.largest.front().name, "a.pdf");
}

TEST(StorageBreakdown, UnreadableCountsStayWithAGroupWithoutBytes) {
    ScanTree tree =
        RulesTreeFixture("/").folder("Vault/locked", 0, NodeFlags::unreadable).file("x", 4).build();
    // The flag for unreadable parts below a folder is set by hand on the first node and on Vault,
    // above the locked folder. Using fragment 0 relies on this small tree lying in a single
    // fragment.
    auto& flags = tree.mutableFragments()[0].flags;
    flags[0] |= NodeFlags::subtreeIncomplete;
    flags[RulesTreeFixture::find(tree, "Vault").index()] |= NodeFlags::subtreeIncomplete;
    const Classification classification = classifyByHand(tree, {{"Vault", DataCategory::media, "m"}});
    const auto breakdown = build(tree, classification, test::rulesFor("/home/me"), std::nullopt,
                                 StorageBreakdown::State::counting());
    // A group is not skipped for having no bytes: its one unreadable folder still has to be
    // reported.
    const auto* media = breakdown.detail(BreakdownGroup::media);
    EXPECT_EQ(media->bytes, 0);
    EXPECT_EQ(media->unreadableFolders, 1);
}

TEST(StorageBreakdown, TheOrderOfTheClassificationDoesNotMatter) {
    RulesTreeFixture fixture("/");
    std::vector<std::string> storage;
    // The places keep raw c_str() pointers into these strings. If the vector grew, short strings
    // would move and leave the pointers dangling. The loop adds 40 paths and 10 nested ones, 50 in
    // all, well within the reserve.
    storage.reserve(100);
    std::vector<test::Classified> places;
    const DataCategory categories[] = {DataCategory::documents, DataCategory::media, DataCategory::developer};
    for (int i = 0; i < 40; ++i) {
        const std::string path = "d" + std::to_string(i % 7) + "/p" + std::to_string(i);
        fixture.file(path + "/f", 10 + (i * 37) % 50);
        // These sizes repeat every 20 steps (i = 0 and i = 20 both give 5), so equal sizes occur
        // and their order must not hang on which is visited first.
        fixture.file(path + "/q/g", 5 + (i * 13) % 20);
        storage.push_back(path);
        places.push_back({storage.back().c_str(), categories[i % 3], "r"});
        // Every fourth place has a folder inside it with the next category, never the same one, so
        // bytes of the inner folder belong to another group than those around it.
        if (i % 4 == 0) {
            storage.push_back(path + "/q");
            places.push_back({storage.back().c_str(), categories[(i + 1) % 3], "r"});
        }
    }
    const ScanTree tree = fixture.build();
    const Classification forward = classifyByHand(tree, places);
    const RuleSet rules = test::rulesFor("/home/me");
    const auto expected = build(tree, forward, rules, 5000, StorageBreakdown::State::finished(kScanned));

    // The fixed seed gives the same shuffles on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 3; ++round) {
        std::shuffle(places.begin(), places.end(), random);
        Classification shuffled;
        // The totals are copied as they are, which leaves the order and layout of the node maps as
        // the one difference.
        shuffled.totals = forward.totals;
        shuffled.categories.reserve(round * 17 + 3); // another bucket layout, another visiting order
        for (const auto& place : places) {
            const NodeID node = RulesTreeFixture::find(tree, place.path);
            shuffled.categories.emplace(node, place.category);
            shuffled.ruleIDs.emplace(node, place.rule);
        }
        EXPECT_EQ(build(tree, shuffled, rules, 5000, StorageBreakdown::State::finished(kScanned)), expected);
    }
}

TEST(StorageBreakdown, PreviewBreakdownCountsAndOpensRuleFolders) {
    // The parent is a position in the node list, counted from 0, and not an id: "me" names 1,
    // which is home, although the node with id 1 is the root.
    auto node = [](const char* name, std::optional<std::int64_t> parent, std::uint32_t id, std::int64_t bytes,
                   std::int64_t depth, bool complete) {
        ScanPreview::Node n = test::previewNode(name, parent, id, bytes);
        n.depth = depth;
        n.isComplete = complete;
        return n;
    };
    const auto tree = PreviewBreakdownTree::make(
        ScanPreview({node("/", std::nullopt, 1, 100, 0, false), node("home", 0, 2, 90, 1, false),
                     node("var", 0, 3, 10, 1, true), node("me", 1, 4, 90, 2, false)}));
    RuleSet rules = test::rulesFor("/home/me");
    // The pattern names places inside home, which is what makes home a folder to open instead of
    // an item to list.
    rules.categoryRules.push_back(CategoryRule{"test.homes", DataCategory::documents, {"/home/*"}, ""});
    Classification classification;
    classification.totals.other = 100;
    const auto pending = tree->ruleMatchedNodes(rules);
    // The 1 is the position of home in the list. The set goes on to the index, which uses it to
    // open that folder.
    EXPECT_EQ(pending, (std::unordered_set<std::int64_t>{1}));
    const BreakdownIndex<PreviewBreakdownTree> index(*tree, classification, rules, pending);
    const auto breakdown = buildStorageBreakdown(index, rules, 400, StorageBreakdown::State::counting());
    const auto* other = breakdown.detail(BreakdownGroup::other);
    // The two items are me with 90 and var with 10, together the group's 100. Listing home as well
    // would count the same 90 bytes twice.
    ASSERT_EQ(other->largest.size(), 2u);
    EXPECT_EQ(other->largest[0].name, "me"); // home was opened: rules name places inside it
    EXPECT_EQ(other->largest[0].location, "/home");
    // An item counts as still counting while its own node is incomplete: me is, var is complete
    // even though its parent is not.
    EXPECT_TRUE(other->largest[0].isCounting);
    EXPECT_EQ(other->largest[1].name, "var");
    EXPECT_FALSE(other->largest[1].isCounting);
    EXPECT_FALSE(breakdown.notScanned.has_value());
    EXPECT_EQ(breakdown.scale, 400);
}

TEST(StorageBreakdown, AnotherVolumesHomeReadsAsTilde) {
    const ScanTree tree = RulesTreeFixture("/Volumes/Backup").file("Users/me/Movies/film.mov", 9).build();
    const Classification classification =
        classifyByHand(tree, {{"Users/me/Movies", DataCategory::media, "media.user-folders"}});
    // The home is given as "/Users/me" without the volume, and the scan root as a separate
    // argument. The film lies at "/Volumes/Backup/Users/me/Movies", so the volume's part has to be
    // taken into account before the home is shortened to "~".
    const auto breakdown = build(tree, classification, test::rulesFor("/Users/me", {}, "/Volumes/Backup"),
                                 std::nullopt, StorageBreakdown::State::finished(kScanned));
    ASSERT_FALSE(breakdown.largest.empty());
    EXPECT_EQ(breakdown.largest.front().name, "film.mov");
    EXPECT_EQ(breakdown.largest.front().location, "~/Movies");
}

} // namespace
} // namespace kelvarin
