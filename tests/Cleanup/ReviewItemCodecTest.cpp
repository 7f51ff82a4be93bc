#include "Cleanup/ReviewItemCodec.h"

#include "tests/Cleanup/ReviewItemFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kelvarin {
namespace {

using test::itemAt;

// Low risk, high confidence and moveToTrash together are what lets an item stay selected. Tests
// weaken one of these fields at a time to see the selection or the whole row go.
CleanupRule cacheRule() {
    CleanupRule rule;
    rule.id = "test.cache";
    rule.paths = {"~/Caches/*"};
    rule.risk = Risk::low;
    rule.confidence = Confidence::high;
    rule.evidence = "Cache of an app.";
    rule.impact = "Rebuilt.";
    rule.action = RuleAction::moveToTrash;
    return rule;
}

FootprintRule footprint(Risk risk) {
    return FootprintRule("fp.caches", FootprintGroup::caches, "~/Caches/{bundleID}", FootprintMatch::bundleID,
                         risk, true, "App cache.");
}

// Tests edit these lists first and call make() last, so the catalog holds the edited rules. The
// catalog is also used after a temporary Catalog{} has gone, so what make() returns must not refer
// back to these vectors.
struct Catalog {
    std::vector<CleanupRule> cleanup{cacheRule()};
    std::vector<FootprintRule> footprints{footprint(Risk::low)};
    ReviewRuleCatalog make() const {
        // The same two lists go into the rule set and into the catalog, so an edited rule is seen
        // alike by both.
        auto rules =
            RuleSet::make(cleanup, {}, footprints, {}, "/home/ann", std::nullopt, kRuleSystemVersion);
        return ReviewRuleCatalog(cleanup, footprints, rules);
    }
};

// The evidence differs from the text in cacheRule() on purpose: after a decode it shows whether
// the evidence came from the row or from the present rule.
ReviewItem cacheItem(std::string path = "/home/ann/Caches/app") {
    ReviewItem item = itemAt(std::move(path), 1);
    item.ruleID = "test.cache";
    item.evidence = {"old text", "second"};
    return item;
}

// Encoding is expected to succeed for the item passed in, so an empty result means that decode
// refused the row. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
// function that returns a value.
std::optional<ReviewItem> roundTrip(const ReviewItem& item, const ReviewRuleCatalog& catalog) {
    const auto row = ReviewItemCodec::encode(item, 5.0);
    EXPECT_TRUE(row.has_value());
    return ReviewItemCodec::decode(*row, catalog);
}

TEST(ReviewItemCodec, RowCarriesIdPathAndVolumeAndRefusesOtherFormatsOrIds) {
    const auto catalog = Catalog{}.make();
    const auto item = cacheItem("/home/ann/Caches/app/");
    auto row = *ReviewItemCodec::encode(item, 5.0);
    // The item's path ended in a slash and the row's does not. The root is the exception: cutting
    // its only slash would leave an empty path.
    EXPECT_EQ(row.path, "/home/ann/Caches/app");
    EXPECT_EQ(row.volumeUUID, "VOL");
    EXPECT_EQ(ReviewItemCodec::encode(itemAt("/", 2), 0)->path, "/");
    const auto restored = ReviewItemCodec::decode(row, catalog);
    ASSERT_TRUE(restored.has_value());
    // The item was saved with "old text" and "second"; the present rule's single text has replaced
    // both.
    EXPECT_EQ(restored->evidence, std::vector<std::string>{"Cache of an app."});
    EXPECT_TRUE(restored->isSelected);

    // Each change is made to a fresh copy of a row that has just decoded, so each refusal has one
    // cause.
    auto otherFormat = row;
    otherFormat.format = 2;
    EXPECT_FALSE(ReviewItemCodec::decode(otherFormat, catalog));
    // The payload is untouched here, so a row id that disagrees with it is enough to refuse the
    // row.
    auto otherID = row;
    otherID.id = Uuid::random();
    EXPECT_FALSE(ReviewItemCodec::decode(otherID, catalog));
    auto garbage = row;
    // These bytes are not JSON. Decode has to answer with an empty optional rather than let a
    // parse exception out.
    garbage.payload = {'{', 'x'};
    EXPECT_FALSE(ReviewItemCodec::decode(garbage, catalog));
}

TEST(ReviewItemCodec, TamperedPayloadsAreDropped) {
    const auto catalog = Catalog{}.make();
    const auto row = *ReviewItemCodec::encode(cacheItem(), 5.0);
    // Rewrites only the payload and leaves the columns alone, so row.path keeps the old path
    // throughout. The last case below changes the url and is still restored, which shows that the
    // payload's url is what gets matched against the rule.
    const auto tampered = [&](const std::function<void(nlohmann::json&)>& change) {
        auto json = nlohmann::json::parse(row.payload.begin(), row.payload.end());
        change(json);
        auto copy = row;
        const auto text = json.dump();
        copy.payload.assign(text.begin(), text.end());
        return ReviewItemCodec::decode(copy, catalog);
    };
    // A path moved outside the rule's places, for instance onto the user's documents.
    EXPECT_FALSE(tampered([](auto& j) { j["url"] = "file:///home/ann/Documents"; }));
    // The text starts with the rule's folder, but the two ".." parts lead from Caches/app up to
    // /home/ann and then into Documents. Comparing prefixes alone would accept it.
    EXPECT_FALSE(tampered([](auto& j) { j["url"] = "file:///home/ann/Caches/app/../../Documents"; }));
    // A tool object whose id would read as an option.
    EXPECT_FALSE(tampered([](auto& j) {
        // A simulator device with a proper id is accepted under this same kind of rule in the
        // refresh test, so here it is the id that causes the refusal.
        j["toolObject"] = {
            {"kind", "simulatorDevice"}, {"id", "--all"}, {"name", "x"}, {"facts", nlohmann::json::object()}};
    }));
    // Still fits: restored.
    EXPECT_TRUE(tampered([](auto& j) { j["url"] = "file:///home/ann/Caches/other"; }));
}

TEST(ReviewItemCodec, TextsThatAreNotUtf8ComeBackAsTheirExactBytes) {
    const auto catalog = Catalog{}.make();
    auto item = cacheItem();
    // JSON text must be UTF-8, and the library's dump() throws on a stray byte such as 0xFF by
    // default. The codec therefore has to store these texts in a marked form and turn them back
    // into the same bytes.
    item.owner = ItemOwner{"App \xFF", "/home/ann/Apps/\xFF\xFE.app"};
    item.keptCopy = KeptCopy{"/home/ann/kept\xC3", FileIdentity{"VOL", 9, 1, 2}};
    // The length is passed because the literal begins with a NUL, where a plain C string would
    // end: 1 + 17 characters make 18. Only a successful decode is checked for this text, since the
    // rule's evidence takes its place.
    item.evidence = {std::string("\0starts with a NUL", 18)};
    const auto row = ReviewItemCodec::encode(item, 5.0);
    ASSERT_TRUE(row.has_value());
    const auto restored = ReviewItemCodec::decode(*row, catalog);
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->owner, item.owner);
    EXPECT_EQ(restored->keptCopy, item.keptCopy);

    // A marked text that is not whole hexadecimal is no text this codec wrote.
    auto json = nlohmann::json::parse(row->payload.begin(), row->payload.end());
    // The leading NUL marks an encoded text, and "zz" are not hexadecimal digits. Length 3 keeps
    // the NUL in the string, and dump() writes it as an escape, so it reaches the decoder.
    json["owner"]["path"] = std::string("\0zz", 3);
    auto tampered = *row;
    const auto text = json.dump();
    tampered.payload.assign(text.begin(), text.end());
    EXPECT_FALSE(ReviewItemCodec::decode(tampered, catalog));
}

TEST(ReviewItemCodec, SavedRowsAreCheckedLikeTheListThatWroteThem) {
    CleanupRule wide = cacheRule();
    // With "**" a path's depth is no reason to refuse it, so the path cases below turn on their
    // "." and ".." parts.
    wide.paths = {"~/Caches/**"};
    // An object rule has a kind and no paths. Its items are matched by what tool object they
    // carry.
    CleanupRule buildCache;
    buildCache.id = "docker.build-cache";
    buildCache.objects = ToolObjectKind::dockerBuildCache;
    buildCache.risk = Risk::low;
    buildCache.confidence = Confidence::high;
    buildCache.action = RuleAction::toolCommand;
    CleanupRule testSets = buildCache;
    testSets.id = "simulator.test-sets";
    testSets.objects = ToolObjectKind::simulatorTestSet;
    Catalog rules;
    rules.cleanup = {wide, buildCache, testSets};
    const auto catalog = rules.make();

    // The path lies outside the patterns of the path rule, so whether such an item is restored
    // depends on its rule, kind and id.
    const auto object = [](const char* rule, ToolObjectKind kind, const char* id) {
        ReviewItem item = itemAt("/home/ann/.docker/desktop/vms", 3);
        item.ruleID = rule;
        item.action = RuleAction::toolCommand;
        item.toolObject = ToolObject{kind, id, "name", std::nullopt, {}};
        return item;
    };
    struct Case {
        const char* name;
        ReviewItem item;
        bool restored;
    };
    ReviewItem keptOutside = cacheItem("/home/ann/Caches/app");
    // Four ".." parts climb from Caches/app to the root, giving /etc/passwd. Lying outside Caches
    // would not be enough to refuse a kept copy: the one at /home/ann/kept in the byte test is
    // restored.
    keptOutside.keptCopy =
        KeptCopy{"/home/ann/Caches/app/../../../../etc/passwd", FileIdentity{"VOL", 9, 1, 2}};
    // The first and third cases share rule, kind and action and differ only in the id:
    // "build-cache" is accepted and "all" is not.
    const Case cases[] = {
        {"the build cache's fixed id",
         object("docker.build-cache", ToolObjectKind::dockerBuildCache, "build-cache"), true},
        {"the test devices' fixed id",
         object("simulator.test-sets", ToolObjectKind::simulatorTestSet, "testing"), true},
        {"another id for a fixed-id kind",
         object("docker.build-cache", ToolObjectKind::dockerBuildCache, "all"), false},
        {"a path leaving the rule's folders", cacheItem("/home/ann/Caches/a/../../../../etc"), false},
        {"a path with a \".\" part", cacheItem("/home/ann/Caches/./app"), false},
        {"a kept copy leaving the rule's folders", keptOutside, false},
        {"a plain path deep in the rule's folders", cacheItem("/home/ann/Caches/a/b"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(roundTrip(c.item, catalog).has_value(), c.restored);
    }
}

// A rule's patterns may fit a saved path below one of its own folders (a disk mounted under
// another root). A deep path was once checked against a copy of the whole rule set for each of
// its folders, which took seconds per row.
TEST(ReviewItemCodec, PatternsFitBelowAnyFolderOfTheSavedPathHoweverDeep) {
    CleanupRule wide = cacheRule();
    wide.paths = {"~/Caches/**"};
    Catalog rules;
    rules.cleanup = {wide};
    const auto catalog = rules.make();
    // The loop gives /media/disk/d0/d1 and so on to d1999, about 10,900 characters. That is far
    // below the payload limit, so the size check cannot be what decides these cases.
    std::string deep = "/media/disk";
    for (int i = 0; i < 2000; ++i)
        deep += "/d" + std::to_string(i);
    struct Case {
        const char* name;
        std::string path;
        bool restored;
    };
    const Case cases[] = {
        {"under the home folder", "/home/ann/Caches/app", true},
        {"under another root", "/media/disk/home/ann/Caches/app", true},
        {"deep under another root", deep + "/home/ann/Caches/app", true},
        {"deep below the rule's folder", "/home/ann/Caches" + deep, true},
        {"deep and outside the rule's folders", deep + "/home/ann/Documents/app", false},
        {"the rule's folder's name alone", deep + "/Caches/app", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(roundTrip(cacheItem(c.path), catalog).has_value(), c.restored);
    }
}

TEST(ReviewItemCodec, APayloadOverOneMegabyteIsRefused) {
    const auto catalog = Catalog{}.make();
    auto item = cacheItem();
    // The evidence alone fills the limit, so the keys and quotes around it push the payload over.
    // Encode still writes such a row; the limit is applied on decoding.
    item.evidence = {std::string(ReviewItemCodec::maximumPayload, 'e')};
    const auto row = ReviewItemCodec::encode(item, 5.0);
    ASSERT_TRUE(row.has_value());
    ASSERT_GT(row->payload.size(), ReviewItemCodec::maximumPayload);
    EXPECT_FALSE(ReviewItemCodec::decode(*row, catalog));
    // The same item with a short text is restored, so it was the size that refused it.
    item.evidence = {std::string(1000, 'e')};
    EXPECT_TRUE(roundTrip(item, catalog));
}

TEST(ReviewItemCodec, RefreshFollowsThePresentRules) {
    // `rules` edits the catalog as it stands at load time, and `item` edits what was saved. The
    // last two fields are compared only for restored rows, so refused cases leave them out.
    struct Case {
        const char* name;
        std::function<void(Catalog&)> rules;
        std::function<void(ReviewItem&)> item;
        bool restored;
        bool selected = false;
        Risk risk = Risk::low;
    };
    // A refresh can only make an item more cautious. A deselection stays, a selection is lost when
    // confidence falls, and a rule that is gone, protected or analysis only refuses the row.
    const Case cases[] = {
        {"unchanged rule keeps a deselection", [](Catalog&) {}, [](ReviewItem& i) { i.isSelected = false; },
         true, false},
        {"confidence lowered drops the selection",
         [](Catalog& c) { c.cleanup[0].confidence = Confidence::medium; }, [](ReviewItem&) {}, true, false},
        {"rule now protected", [](Catalog& c) { c.cleanup[0].risk = Risk::protected_; }, [](ReviewItem&) {},
         false},
        {"rule now analysis only", [](Catalog& c) { c.cleanup[0].action = RuleAction::analysisOnly; },
         [](ReviewItem&) {}, false},
        {"rule gone", [](Catalog& c) { c.cleanup[0].id = "other"; }, [](ReviewItem&) {}, false},
        {"no rule id restores unchanged", [](Catalog&) {}, [](ReviewItem& i) { i.ruleID.reset(); }, true,
         true},
        {"no rule id but protected", [](Catalog&) {},
         [](ReviewItem& i) {
             // With no rule to consult, the item's own saved risk decides, and protected refuses
             // it.
             i.ruleID.reset();
             i.risk = Risk::protected_;
         },
         false},
        {"footprint risk raised to review", [](Catalog& c) { c.footprints[0] = footprint(Risk::review); },
         [](ReviewItem& i) { i.ruleID = "fp.caches"; }, true, false, Risk::review},
        {"footprint now protected", [](Catalog& c) { c.footprints[0] = footprint(Risk::protected_); },
         [](ReviewItem& i) { i.ruleID = "fp.caches"; }, false},
        {"footprint lower than saved keeps risk and selection", [](Catalog&) {},
         [](ReviewItem& i) {
             i.ruleID = "fp.caches";
             // The footprint rule says low and the row says review. The higher of the two is kept,
             // so a refresh never lowers a saved risk.
             i.risk = Risk::review;
             i.isSelected = true;
         },
         true, true, Risk::review},
        {"object rule with matching kind",
         [](Catalog& c) {
             // An object rule needs an item that carries a tool object of its own kind. The next
             // two cases fail on another kind and on no object at all, although the path is the
             // same.
             c.cleanup[0].objects = ToolObjectKind::dockerImage;
             c.cleanup[0].action = RuleAction::toolCommand;
         },
         [](ReviewItem& i) {
             i.toolObject = ToolObject{ToolObjectKind::dockerImage, "sha256:ab", "x", {}, {}};
             i.action = RuleAction::toolCommand;
         },
         true, true},
        {"object rule with another kind",
         [](Catalog& c) { c.cleanup[0].objects = ToolObjectKind::dockerImage; },
         [](ReviewItem& i) {
             i.toolObject = ToolObject{ToolObjectKind::dockerVolume, "v1", "x", {}, {}};
         },
         false},
        {"object rule without object", [](Catalog& c) { c.cleanup[0].objects = ToolObjectKind::dockerImage; },
         [](ReviewItem&) {}, false},
        {"plain rule with a simulator device", [](Catalog&) {},
         [](ReviewItem& i) {
             // A path rule accepts a simulator device along with the path, but not a container, as
             // the case after this one shows.
             i.toolObject = ToolObject{
                 ToolObjectKind::simulatorDevice, "0A1B2C3D-0000-4000-8000-000000000001", "x", {}, {}};
         },
         true, true},
        {"plain rule with a container", [](Catalog&) {},
         [](ReviewItem& i) {
             i.toolObject = ToolObject{ToolObjectKind::dockerContainer, "abc123", "x", {}, {}};
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new catalog for each case keeps one case's rule edits out of the next.
        Catalog catalog;
        c.rules(catalog);
        ReviewItem item = cacheItem();
        c.item(item);
        const auto restored = roundTrip(item, catalog.make());
        // Past this line an empty result is an expected refusal, which has no selection or risk to
        // compare.
        ASSERT_EQ(restored.has_value(), c.restored);
        if (!restored)
            continue;
        EXPECT_EQ(restored->isSelected, c.selected);
        EXPECT_EQ(restored->risk, c.risk);
    }
}

TEST(ReviewItemCodec, UsageGuardComesFromTheRuleWithTheSavedLastChange) {
    Catalog catalog;
    catalog.cleanup[0].keepRecent = RetentionClass::logs;
    ReviewItem item = cacheItem();
    // The saved 99 days and open-file check come back as 7 and false, which the rule's logs class
    // decides. Only 42.5, the last change seen for the item, is taken from the row.
    item.usage = UsageGuard{99, 42.5, true};
    auto restored = roundTrip(item, catalog.make());
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->usage, (UsageGuard{7, 42.5, false}));

    // The default rule has no keepRecent, so the saved guard is dropped and not carried over.
    restored = roundTrip(item, Catalog{}.make());
    ASSERT_TRUE(restored.has_value());
    EXPECT_FALSE(restored->usage.has_value());
}

TEST(ReviewRuleCatalog, FirstRuleOfAnIdWinsAndFootprintsRefreshRiskOnly) {
    // Both rules share one id and differ in risk. The catalog must hold low, from the first, and
    // not let the later one overwrite it.
    auto selection = cacheRule();
    selection.risk = Risk::review;
    selection.selection = RuleSelection::user;
    const ReviewRuleCatalog catalog({cacheRule(), selection}, {});
    EXPECT_EQ(catalog.cleanup.at("test.cache").risk, Risk::low);

    Catalog both;
    // The id is now in both lists. The item keeps its own two texts instead of getting the cleanup
    // rule's evidence, so the footprint's refresh is the one applied.
    both.footprints[0] = FootprintRule("test.cache", FootprintGroup::caches, "~/Caches/{bundleID}",
                                       FootprintMatch::bundleID, Risk::low, true, "App cache.");
    const auto restored = roundTrip(cacheItem(), both.make());
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->evidence, (std::vector<std::string>{"old text", "second"}));
    EXPECT_FALSE(ReviewRuleCatalog::builtIn("/home/ann").cleanup.empty());
}

} // namespace
} // namespace kelvarin
