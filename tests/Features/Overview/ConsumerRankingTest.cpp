/*
 * Checks which files and folders are picked as the largest consumers of a scanned tree, in what
 * order, and with which kind, location and group. Each test builds a small tree, classifies parts
 * of it by hand and wraps both with a rule set in Ranked, whose top() indexes the tree and ranks
 * it for one group or overall. The expectations cover when a folder is opened and when it is
 * listed whole, which nodes are passed over, and how many candidates are left waiting.
 */
#include "Features/Overview/ConsumerRanking.h"
#include "Features/Overview/StorageBreakdownBuilding.h"
#include "tests/Features/Overview/BreakdownFixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace kelvarin {
namespace {

using test::classifyByHand;
using test::RulesTreeFixture;

using ScanRanking = ConsumerRanking<ScanBreakdownTree>;
using ScanIndex = BreakdownIndex<ScanBreakdownTree>;

// Keeps the ranking's order, so comparing with a list of names checks the order as well as the
// choice.
std::vector<std::string> names(const std::vector<BreakdownItem>& items) {
    std::vector<std::string> result;
    for (const BreakdownItem& item : items)
        result.push_back(item.name);
    return result;
}

// Filled by position as tree, classification, rules. An empty classification, written {}, leaves
// the whole tree unclassified.
struct Ranked {
    ScanTree tree;
    Classification classification;
    RuleSet rules;

    // Builds a new index and ranking on each call, so several calls on one Ranked cannot influence
    // each other. No group means a ranking over the whole tree.
    ScanRanking::Result top(std::optional<BreakdownGroup> group, std::size_t limit = 10) const {
        const ScanIndex index(ScanBreakdownTree(tree), classification, rules);
        ScanRanking ranking(index, rules.home, rules.root);
        return ranking.top(group, limit);
    }
};

// "b" and "a" tie at 5 bytes and "b" was added first; sorting ties by name would give "a" before
// "b". The root holds all 19 bytes and would lead the list if it could be an item.
TEST(ConsumerRanking, EqualBytesGoToTheLowerNodeIdAndTheRootIsNeverListed) {
    const Ranked r{
        RulesTreeFixture("/").file("b", 5).file("a", 5).file("c", 9).build(), {}, test::rulesFor("/home/me")};
    const auto result = r.top(std::nullopt);
    EXPECT_EQ(names(result.items), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(result.remaining, 0);
}

// The sizes are all different, so the order is fixed and each expected row can be matched by its
// index. "Caches" is listed with the 25 bytes of its two vendors (15 + 10), which puts it between
// "Logs" at 26 and the lower-case "caches" at 24.
TEST(ConsumerRanking, VerdictsByNameAndRule) {
    const ScanTree tree = RulesTreeFixture("/")
                              .file("Applications/Editor.app/bin", 50)
                              .file("Applications/Tools/Tool.APP/bin", 40)
                              .file("Applications/Odd.thing/x", 35)
                              .file("Pictures/Holiday.photoslibrary/db", 30)
                              .file("home/me/Library/Logs/x", 26)
                              .file("home/me/Library/Caches/a.vendor/blob", 15)
                              .file("home/me/Library/Caches/b.vendor/blob", 10)
                              .file("home/me/Library/Application Support/com.vendor/blob", 21)
                              .file("home/me/Library/caches/blob", 24)
                              .file("home/me/Library/Other/blob", 23)
                              .file("home/me/cache.tmp", 22)
                              .build();
    RuleSet rules =
        test::rulesFor("/home/me", {test::cleanupRule("caches.user", "caches", {"~/Library/Caches/*"}),
                                    test::cleanupRule("logs.user", "logs", {"~/Library/Logs"}),
                                    test::cleanupRule("tmp.files", "tmp", {"~/*.tmp"})});
    const Classification classification =
        classifyByHand(tree, {{"Applications", DataCategory::applications, "applications.folders"},
                              {"Pictures", DataCategory::media, "media.user-folders"},
                              {"home/me/Library", DataCategory::appData, "appdata.user-library"},
                              {"home/me/Library/Logs", DataCategory::appData, "logs.user"},
                              {"home/me/Library/Caches/a.vendor", DataCategory::appData, "caches.user"},
                              {"home/me/Library/Caches/b.vendor", DataCategory::appData, "caches.user"},
                              {"home/me/cache.tmp", DataCategory::system, "tmp.files"}});
    const Ranked r{tree, classification, rules};
    // The limit of 20 is above the ten items expected, so an unwanted extra item shows up in the
    // count instead of being cut off.
    const auto all = r.top(std::nullopt, 20);
    struct Case {
        const char* name;
        std::size_t kind; // index into BreakdownItem::Kind: app, package, recognized, folder, file
        const char* location;
    };
    // "Tool.APP" counts as an application, so the extension is matched without regard to case.
    // "caches" stays a plain folder beside the recognized "Caches", so folder names are told apart
    // by case. "Odd.thing" shows that an unknown extension does not make a package.
    const Case expected[] = {
        {.name = "Editor.app", .kind = 0, .location = "/Applications"},
        {.name = "Tool.APP", .kind = 0, .location = "/Applications/Tools"},
        {.name = "Odd.thing", .kind = 3, .location = "/Applications"},
        {.name = "Holiday.photoslibrary", .kind = 1, .location = "/Pictures"},
        {.name = "Logs", .kind = 2, .location = "~/Library"},
        {.name = "Caches", .kind = 2, .location = "~/Library"},
        {.name = "caches", .kind = 3, .location = "~/Library"},
        {.name = "Other", .kind = 3, .location = "~/Library"},
        {.name = "cache.tmp", .kind = 4, .location = "~"},
        {.name = "com.vendor", .kind = 3, .location = "~/Library/Application Support"},
    };
    // Has to stop the test on a mismatch, because the loop and the fixed indexes after it read
    // both lists by position.
    ASSERT_EQ(all.items.size(), std::size(expected));
    for (std::size_t i = 0; i < all.items.size(); ++i) {
        const BreakdownItem& item = all.items[i];
        SCOPED_TRACE(item.name);
        EXPECT_EQ(item.name, expected[i].name);
        EXPECT_EQ(item.kind.index(), expected[i].kind);
        EXPECT_EQ(item.location, expected[i].location);
    }
    EXPECT_EQ(std::get<BreakdownItem::Package>(all.items[3].kind).facts.owner, "Photos");
    const auto& logs = std::get<BreakdownItem::Recognized>(all.items[4].kind);
    EXPECT_FALSE(logs.isGroup);
    EXPECT_EQ(logs.rule.id, "logs.user");
    const auto& caches = std::get<BreakdownItem::Recognized>(all.items[5].kind);
    EXPECT_TRUE(caches.isGroup);
    EXPECT_EQ(caches.rule.id, "caches.user");
    EXPECT_EQ(all.items[8].group, BreakdownGroup::system);
}

// Caches is listed as one item only if each of its sub-folders carries the same rule. A single
// sub-folder with no rule, or with another one, makes the ranking list the sub-folders separately.
TEST(ConsumerRanking, ASubFolderWithoutTheSharedRuleOpensTheFolder) {
    struct Case {
        const char* name;
        const char* thirdRule; // nullptr: unclassified
        DataCategory thirdCategory;
        std::vector<std::string> listed;
    };
    // With the folder opened, the entries are 8, 7, 2 and 1 bytes, and the limit of 3 cuts off
    // "loose". In the last case "loose" has no rule either but does not prevent the grouping:
    // files directly in the folder do not count against it.
    const Case cases[] = {
        {.name = "one without a rule",
         .thirdRule = nullptr,
         .thirdCategory = DataCategory::appData,
         .listed = {"one", "two", "three"}},
        {.name = "one with another rule",
         .thirdRule = "logs.user",
         .thirdCategory = DataCategory::appData,
         .listed = {"one", "two", "three"}},
        {.name = "all with one rule",
         .thirdRule = "caches.user",
         .thirdCategory = DataCategory::appData,
         .listed = {"Caches"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScanTree tree = RulesTreeFixture("/")
                                  .file("Library/Caches/one/x", 8)
                                  .file("Library/Caches/two/x", 7)
                                  .file("Library/Caches/three/x", 2)
                                  .file("Library/Caches/loose", 1)
                                  .build();
        RuleSet rules =
            test::rulesFor("/home/me", {test::cleanupRule("caches.user", "caches", {"/Library/Caches/*"}),
                                        test::cleanupRule("logs.user", "logs", {"/Library/Logs"})});
        std::vector<test::Classified> places{{"Library", DataCategory::appData, "appdata.shared-library"},
                                             {"Library/Caches/one", DataCategory::appData, "caches.user"},
                                             {"Library/Caches/two", DataCategory::appData, "caches.user"}};
        // Without this entry "three" has no classification of its own, yet it is still expected in
        // the appData ranking, through the classified "Library" above it.
        if (c.thirdRule)
            places.push_back({"Library/Caches/three", c.thirdCategory, c.thirdRule});
        const Ranked r{tree, classifyByHand(tree, places), rules};
        auto listed = names(r.top(BreakdownGroup::appData, 3).items);
        EXPECT_EQ(listed, c.listed);
    }
}

// The link (90), the hard link duplicate (80), the file in the locked folder (70) and the
// aggregate (60) are all larger than "small" (1). If one of them were not passed over, it would be
// listed ahead of "small".
TEST(ConsumerRanking, PassedOverNodesAreNeverItemsNorWaiting) {
    const ScanTree tree = RulesTreeFixture("/")
                              .file("Docs/big", 100)
                              .file("Docs/link", 90, 0, NodeFlags::ofKind(NodeKind::symbolicLink))
                              .file("Docs/hard", 80, 0, NodeFlags::hardLinkDuplicate)
                              .folder("Docs/locked", 0, NodeFlags::unreadable)
                              .file("Docs/locked/x", 70)
                              .aggregate("Docs", 60)
                              .file("Docs/small", 1)
                              .build();
    // Docs itself has no category, so the documents ranking has to start from these five nodes
    // rather than from one common folder.
    const Classification classification =
        classifyByHand(tree, {{"Docs/big", DataCategory::documents, "d"},
                              {"Docs/link", DataCategory::documents, "d"},
                              {"Docs/hard", DataCategory::documents, "d"},
                              {"Docs/locked", DataCategory::documents, "d"},
                              {"Docs/small", DataCategory::documents, "d"}});
    const Ranked r{tree, classification, test::rulesFor("/home/me")};
    const auto one = r.top(BreakdownGroup::documents, 1);
    EXPECT_EQ(names(one.items), std::vector<std::string>{"big"});
    EXPECT_EQ(one.remaining, 1); // "small"; the link, hard link and locked folder do not wait
    const auto all = r.top(std::nullopt);
    EXPECT_EQ(names(all.items), (std::vector<std::string>{"big", "small"}));

    // A limit of zero lists nothing but still counts the candidates.
    const auto none = r.top(BreakdownGroup::documents, 0);
    EXPECT_TRUE(none.items.empty());
    EXPECT_EQ(none.remaining, 2); // seeds with bytes that are not passed over: big, small
    const auto empty = r.top(BreakdownGroup::media);
    EXPECT_TRUE(empty.items.empty());
    EXPECT_EQ(empty.remaining, 0);
}

// Lib.photoslibrary holds 80 bytes in all, but the 50 in Project belong to another category and
// are listed separately. Only the remaining 30 count for the library, which puts it behind "Other"
// at 40; counted whole it would come first and the 50 bytes would appear twice.
TEST(ConsumerRanking, AFolderHoldingANestedBoundaryIsListedWithItsOwnBytes) {
    const ScanTree tree = RulesTreeFixture("/")
                              .file("Lib.photoslibrary/notes", 30)
                              .file("Lib.photoslibrary/Project/build", 50)
                              .file("Other", 40)
                              .build();
    const Classification classification =
        classifyByHand(tree, {{"Lib.photoslibrary", DataCategory::media, "m"},
                              {"Lib.photoslibrary/Project", DataCategory::developer, "p"}});
    const Ranked r{tree, classification, test::rulesFor("/home/me")};
    const auto all = r.top(std::nullopt);
    ASSERT_EQ(names(all.items), (std::vector<std::string>{"Project", "Other", "Lib.photoslibrary"}));
    EXPECT_EQ(all.items[2].bytes, 30);
    EXPECT_EQ(all.items[2].group, BreakdownGroup::media);
    EXPECT_EQ(all.items[0].group, BreakdownGroup::developer);
    // The ranking within the group has to use the same 30 bytes, and Project must not appear under
    // media although it lies inside a media folder.
    const auto media = r.top(BreakdownGroup::media);
    ASSERT_EQ(media.items.size(), 1u);
    EXPECT_EQ(media.items[0].bytes, 30);
}

TEST(ConsumerRanking, ANonUtf8FolderKeepsItsExactBytes) {
    // In UTF-8 the byte C3 needs a continuation byte from 80 to BF after it, and 28 is not one.
    // Converting the name to text and back could replace the bad byte, and the path would then no
    // longer lead to the folder.
    const std::string name = "Fotos \xC3\x28 2020";
    const ScanTree tree = RulesTreeFixture("/").file(name + "/a", 90).file("x", 1).build();
    const Ranked r{tree, {}, test::rulesFor("/home/me")};
    const auto all = r.top(std::nullopt, 1);
    ASSERT_EQ(all.items.size(), 1u);
    EXPECT_EQ(all.items[0].name, name);
    EXPECT_EQ(all.items[0].path, "/" + name);
    EXPECT_EQ(all.items[0].location, "/");
}

// The location is the parent folder, written relative to the home or the scan root. Home takes
// precedence: "/Volumes/Backup/Users/a/Music/x" lies under both and gives "~/Music". An item
// directly in the root gives "/", and a path outside both keeps its full parent.
TEST(ConsumerRanking, LocationTexts) {
    struct Case {
        const char* path;
        const char* home;
        const char* root;
        const char* location;
    };
    const Case cases[] = {
        {"/Users/a/Movies/film.mov", "/Users/a", "/", "~/Movies"},
        {"/Users/a/notes.txt", "/Users/a", "/", "~"},
        {"/Library/Caches/x", "/Users/a", "/", "/Library/Caches"},
        {"/Volumes/Backup/Photos/2020", "/Volumes/Backup/Users/a", "/Volumes/Backup", "/Photos"},
        {"/Volumes/Backup/Photos", "/Volumes/Backup/Users/a", "/Volumes/Backup", "/"},
        {"/Volumes/Backup/Users/a/Music/x", "/Volumes/Backup/Users/a", "/Volumes/Backup", "~/Music"},
        {"/elsewhere/x", "/Users/a", "/Volumes/Backup", "/elsewhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(consumerLocation(c.path, c.home, c.root), c.location);
    }
}

TEST(ConsumerRanking, AFlatFolderRanksWithoutSortingEverything) {
    RulesTreeFixture fixture("/");
    // 7919 and 1000 have no common factor, so each size from 1 to 1000 occurs three times in 3000
    // files. For i = 321 the product is 2541999, which gives 999 + 1 = 1000 bytes, as do 1321 and
    // 2321. The top ten therefore contain ties, and the loop below checks both the size order and
    // the node id order.
    for (int i = 0; i < 3000; ++i)
        fixture.file("f" + std::to_string(i), (i * 7919) % 1000 + 1);
    const Ranked r{fixture.build(), {}, test::rulesFor("/home/me")};
    const auto all = r.top(std::nullopt);
    ASSERT_EQ(all.items.size(), 10u);
    for (std::size_t i = 1; i < all.items.size(); ++i) {
        EXPECT_TRUE(all.items[i - 1].bytes > all.items[i].bytes ||
                    (all.items[i - 1].bytes == all.items[i].bytes && all.items[i - 1].id < all.items[i].id));
    }
    EXPECT_EQ(all.items[0].bytes, 1000);
}

// A folder of thousands of entries is served a few children at a time: the items, their order and
// the count of those still waiting are those of ranking every child at once.
TEST(ConsumerRanking, AWideFolderServedAFewAtATimeRanksAsIfWhole) {
    RulesTreeFixture fixture("/");
    // The 13 links, at every 97th index from 0 to 1164, get 500 bytes, more than any other entry,
    // so a link that slipped through would take first place. The other files have 1 to 300 bytes.
    for (int i = 0; i < 1200; ++i) {
        const std::string name = "Docs/f" + std::to_string(i);
        if (i % 97 == 0)
            fixture.file(name, 500, 0, NodeFlags::ofKind(NodeKind::symbolicLink));
        else
            fixture.file(name, (i * 7919) % 300 + 1); // many equal sizes
    }
    // The two files make "sub" 490 bytes, the largest entry after the links. It is expected as one
    // item, not as its two files.
    fixture.file("Docs/sub/a", 250).file("Docs/sub/b", 240);
    const ScanTree tree = fixture.build();
    const Classification classification =
        classifyByHand(tree, {{"Docs", DataCategory::documents, "documents.user-folders"}});
    // Ranked holds a copy of the tree. The expected ids are read from the original, which works
    // because a node has the same id in both.
    const Ranked r{tree, classification, test::rulesFor("/home/me")};

    // Every child but the links, best first: more bytes, then the lower node id.
    const NodeID docs = RulesTreeFixture::find(tree, "Docs");
    std::vector<std::pair<std::int64_t, NodeID>> expected;
    for (const NodeID child : tree.children(docs))
        if (tree.flags(child).kind() != NodeKind::symbolicLink)
            expected.emplace_back(tree.allocatedSize(child), child);
    std::ranges::sort(expected, [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second.raw < b.second.raw;
    });
    // There are 1188 candidates: 1200 entries less 13 links, plus "sub". Each limit is far below
    // that, so the list is always full and the unsigned subtraction below cannot wrap.
    for (const std::size_t limit : {1u, 10u, 16u, 17u, 40u}) {
        for (const std::optional<BreakdownGroup> group :
             {std::optional(BreakdownGroup::documents), std::optional<BreakdownGroup>()}) {
            SCOPED_TRACE(testing::Message() << "limit " << limit << (group ? " documents" : " overall"));
            const auto result = r.top(group, limit);
            ASSERT_EQ(result.items.size(), limit);
            for (std::size_t i = 0; i < limit; ++i) {
                EXPECT_EQ(result.items[i].id, expected[i].second) << i;
                EXPECT_EQ(result.items[i].bytes, expected[i].first) << i;
            }
            // Only a ranking within a group reports what is still waiting: documents with a limit
            // of 10 leaves 1178. The overall ranking reports 0 even though candidates were cut
            // off.
            EXPECT_EQ(result.remaining, group ? static_cast<std::int64_t>(expected.size() - limit) : 0);
        }
    }
}

} // namespace
} // namespace kelvarin
