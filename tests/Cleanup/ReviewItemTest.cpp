/*
 * Pins down how a review item behaves as a value: when it may be selected, when two are equal, and
 * how it is written to JSON and read back. The JSON tests start from a valid item, change its
 * fields or its JSON, and check whether fromJson still gives an item. Absent optional fields are
 * left out when writing, and rows from before a field existed must stay readable, while a value of
 * the wrong type refuses the whole item. The last test covers the file URL, which has to carry
 * paths that are not valid UTF-8.
 */
#include "Cleanup/ReviewItem.h"

#include "tests/Cleanup/ReviewItemFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kelvarin {
namespace {

using test::itemAt;

TEST(ReviewItem, SelectionAtConstructionFollowsRiskConfidenceAndAction) {
    // An empty `requested` leaves the choice to make(). Cases that leave out `selected` expect
    // false.
    struct Case {
        const char* name;
        Risk risk = Risk::low;
        Confidence confidence = Confidence::high;
        RuleAction action = RuleAction::moveToTrash;
        std::optional<bool> requested;
        bool selected = false;
    };
    // Without a request only low risk, high confidence and moveToTrash together select an item. A
    // request can turn that off, and can turn on a tool command or a medium-confidence review
    // item, but it cannot select protected, removeDownload or analysisOnly items.
    const Case cases[] = {
        {.name = "safe item by default", .selected = true},
        {.name = "safe item asked off", .requested = false, .selected = false},
        {.name = "tool command by default", .action = RuleAction::toolCommand, .selected = false},
        {.name = "tool command asked on",
         .action = RuleAction::toolCommand,
         .requested = true,
         .selected = true},
        {.name = "protected asked on", .risk = Risk::protected_, .requested = true, .selected = false},
        {.name = "remove download asked on", .action = RuleAction::removeDownload, .requested = true},
        {.name = "analysis only asked on", .action = RuleAction::analysisOnly, .requested = true},
        {.name = "review medium asked on",
         .risk = Risk::review,
         .confidence = Confidence::medium,
         .requested = true,
         .selected = true},
        {.name = "review medium by default", .risk = Risk::review, .confidence = Confidence::medium},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // itemAt() returns an item that is already selected, so make() has to work the selection
        // out again from the changed fields and not keep the old flag.
        ReviewItem fields = itemAt("/a", 1);
        fields.risk = c.risk;
        fields.confidence = c.confidence;
        fields.action = c.action;
        EXPECT_EQ(ReviewItem::make(fields, c.requested).isSelected, c.selected);
    }
}

TEST(ReviewItem, EqualityCoversIdAndSelectionAndBytesFallBackToIdentitySize) {
    const ReviewItem item = itemAt("/a", 1);
    ReviewItem deselected = item;
    deselected.isSelected = false;
    EXPECT_NE(item, deselected);
    ReviewItem otherID = item;
    otherID.id = Uuid::random();
    EXPECT_NE(item, otherID);
    // The second hash is taken from a copy, since equal items must hash alike to work as keys in
    // unordered containers.
    EXPECT_EQ(std::hash<ReviewItem>{}(item), std::hash<ReviewItem>{}(ReviewItem(item)));

    ReviewItem noAllocated = item;
    // With no allocated size, bytes() falls back to the identity's size, 100 by the fixture's
    // default. An allocated size of 0 is a real answer and must not trigger the fallback.
    noAllocated.allocatedSize.reset();
    EXPECT_EQ(noAllocated.bytes(), 100);
    noAllocated.allocatedSize = 0;
    EXPECT_EQ(noAllocated.bytes(), 0);
}

TEST(ReviewItem, JsonLeavesAbsentOptionalsOutAndRoundTripsEveryField) {
    ReviewItem bare = itemAt("/a", 1);
    bare.ruleID.reset();
    bare.allocatedSize.reset();
    bare.estimatedReclaim.reset();
    // With these optionals empty, 13 keys remain. The count changes if an absent optional starts
    // to be written, for instance as null, or if a new key is always written.
    EXPECT_EQ(bare.toJson().size(), 13u);

    // The path mixes valid UTF-8, a space, a stray 0xFF, a percent sign and a trailing slash. The
    // inode is 2^63 + 7, which is too big for a signed 64-bit integer and would lose its 7 if it
    // passed through a double.
    ReviewItem full = itemAt("/home/ann/Caches/caf\xC3\xA9 \xFF%/", 1ULL << 63 | 7, 4096);
    full.ruleID = "caches.chrome";
    full.impact = "Rebuilt on next launch.";
    full.mayFreeLess = true;
    full.cloudState.downloadingStatus = "current";
    full.requiresNotRunning = {"com.google.Chrome"};
    full.owner = ItemOwner{"Chrome", "/opt/chrome"};
    full.project = ProjectGuard{"/p", "package.json", 12.5, 30, ProjectGuard::standardExcludedNames()};
    full.usage = UsageGuard{7, 99.125, true};
    full.requiresAbsentApp = AbsentApp{"com.x", {"group.x"}};
    full.changeTime = 817'654'321.123456789;
    full.keptCopy = KeptCopy{"/k", FileIdentity{"V2", (1ULL << 63) + 1, 5, -3.5}, 817'000'000.5};
    full.requiresContained = "CACHEDIR.TAG";
    full.requiresUnusedByAVDs = "/home/ann/.android/avd";
    full.companion = KeptCopy{"/c.idx", FileIdentity{"V", 3, 1, 2}};
    full.toolObject =
        ToolObject{ToolObjectKind::dockerImage, "sha256:ab", "ubuntu", 77, {{"tag", "latest"}}, "default"};

    // Going through text, and not just the JSON object, also proves that dump() accepts the result
    // and that times with fractions survive being printed.
    const auto text = full.toJson().dump();
    const auto back = ReviewItem::fromJson(nlohmann::json::parse(text));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, full);
    // File URLs compare without one trailing slash, so the equality above would not notice if this
    // path lost its own.
    EXPECT_EQ(back->url.path, full.url.path); // raw bytes, not a repaired spelling
    // Reads the number straight from the text, so a writer and reader that agree on a wrong value
    // would still be caught.
    EXPECT_EQ(nlohmann::json::parse(text)["fileIdentity"]["inode"].get<std::uint64_t>(), (1ULL << 63) | 7);
}

// Rows saved before change times were kept read without one, and the re-check then judges them
// by identity alone, as it did when they were saved.
TEST(ReviewItem, RowsSavedWithoutChangeTimesReadWithoutThem) {
    ReviewItem item = itemAt("/a", 1);
    item.changeTime = 12.25;
    item.keptCopy = KeptCopy{"/k", FileIdentity{"V", 2, 1, 1}, 13.5};
    auto json = item.toJson();
    EXPECT_EQ(json["changeTime"], 12.25);
    EXPECT_EQ(json["keptCopy"]["changeTime"], 13.5);
    // Erasing both keys turns the new JSON into a row of the earlier form. The item and its kept
    // copy each have their own change time, so both are removed.
    json.erase("changeTime");
    json["keptCopy"].erase("changeTime");
    const auto older = ReviewItem::fromJson(json);
    ASSERT_TRUE(older.has_value());
    EXPECT_FALSE(older->changeTime.has_value());
    EXPECT_FALSE(older->keptCopy->changeTime.has_value());
    // A missing time is accepted, but one of the wrong type is not treated as missing: it refuses
    // the item.
    json["changeTime"] = "now";
    EXPECT_FALSE(ReviewItem::fromJson(json).has_value());
}

TEST(ReviewItem, AFlatpakOnlyGuardIsKeptAndOlderGuardsReadWithoutIt) {
    ReviewItem item = itemAt("/home/ann/.var/app/org.example.Fake", 1);
    item.requiresAbsentApp =
        AbsentApp{.identifier = "org.example.Fake", .appGroups = {}, .flatpakOnly = true};
    auto json = item.toJson();
    EXPECT_EQ(json["requiresAbsentApp"]["flatpakOnly"], true);
    EXPECT_EQ(ReviewItem::fromJson(json)->requiresAbsentApp, item.requiresAbsentApp);

    // The flag is written only when true, so a false one gives the same JSON as a guard saved
    // before the flag existed, and its absence reads as false.
    item.requiresAbsentApp->flatpakOnly = false;
    json = item.toJson();
    EXPECT_FALSE(json["requiresAbsentApp"].contains("flatpakOnly"));
    EXPECT_EQ(ReviewItem::fromJson(json)->requiresAbsentApp->flatpakOnly, false);
    json["requiresAbsentApp"]["flatpakOnly"] = "yes";
    EXPECT_FALSE(ReviewItem::fromJson(json).has_value());
}

TEST(ReviewItem, ToolObjectsSavedBeforeEnginesWereToldApartCameFromDockerDesktop) {
    struct Case {
        ToolObjectKind kind;
        std::optional<std::string> saved;
        std::optional<std::string> read;
    };
    // Only Docker kinds get "desktop-linux" when no context was saved. A saved context is kept as
    // it is, and a Homebrew formula stays without one.
    const Case cases[] = {
        {ToolObjectKind::dockerImage, std::nullopt, "desktop-linux"},
        {ToolObjectKind::dockerBuildCache, std::nullopt, "desktop-linux"},
        {ToolObjectKind::dockerContainer, "default", "default"},
        {ToolObjectKind::dockerVolume, "rootless", "rootless"},
        {ToolObjectKind::homebrewFormula, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(name(c.kind)));
        auto item = itemAt("/a", 1);
        item.toolObject = ToolObject{c.kind, "abcdefabcdef", "x", std::nullopt, {}, c.saved};
        auto json = item.toJson();
        // An empty context is not written, so the JSON made here has the same shape as a row saved
        // before the key existed.
        EXPECT_EQ(json["toolObject"].contains("context"), c.saved.has_value());
        const auto back = ReviewItem::fromJson(json);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->toolObject->context, c.read);
    }
}

TEST(ReviewItem, ReadingFollowsTheRulesForKeysTypesAndCases) {
    const auto base = itemAt("/a", 1).toJson();
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        bool reads;
    };
    // Unknown keys are ignored and a null optional counts as absent, so rows with later additions
    // still read. A source may be any text, whereas an unknown risk or kind refuses the item. A
    // path with an encoded NUL is refused too, as system calls would take it to end there.
    const Case cases[] = {
        {"extra key", [](auto& j) { j["later"] = 1; }, true},
        {"null impact", [](auto& j) { j["impact"] = nullptr; }, true},
        {"unknown source code", [](auto& j) { j["source"] = "ZZ-99"; }, true},
        {"no isSelected", [](auto& j) { j.erase("isSelected"); }, false},
        {"unknown risk", [](auto& j) { j["risk"] = "high"; }, false},
        {"lower-case UUID reads", [](auto& j) { j["id"] = "0a0b0c0d-0000-4000-8000-000000000001"; }, true},
        {"malformed UUID", [](auto& j) { j["id"] = "not-a-uuid"; }, false},
        {"not a file URL", [](auto& j) { j["url"] = "http://example.com/a"; }, false},
        {"URL with a query", [](auto& j) { j["url"] = "file:///a?b"; }, false},
        {"URL naming NUL", [](auto& j) { j["url"] = "file:///a%00b"; }, false},
        {"bad escape", [](auto& j) { j["url"] = "file:///a%zz"; }, false},
        {"size as text", [](auto& j) { j["fileIdentity"]["size"] = "5"; }, false},
        {"negative inode", [](auto& j) { j["fileIdentity"]["inode"] = -1; }, false},
        {"evidence with a number", [](auto& j) { j["evidence"] = {1}; }, false},
        {"tool object of unknown kind",
         [](auto& j) {
             // The other keys are present and well formed, so only the unknown kind can cause the
             // refusal.
             j["toolObject"] = {
                 {"kind", "vm"}, {"id", "x"}, {"name", "x"}, {"facts", nlohmann::json::object()}};
         },
         false},
        {"usage without checksOpenFiles",
         [](auto& j) {
             j["usage"] = {{"keptForDays", 3}};
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes its own copy, so the base stays valid for the next one.
        auto json = base;
        c.change(json);
        EXPECT_EQ(ReviewItem::fromJson(json).has_value(), c.reads);
    }
    auto json = base;
    // An unknown source is more than tolerated: its text is kept, so writing the item again would
    // not lose it.
    json["source"] = "ZZ-99";
    EXPECT_EQ(ReviewItem::fromJson(json)->source.rawValue, "ZZ-99");
    json["impact"] = nullptr;
    EXPECT_FALSE(ReviewItem::fromJson(json)->impact.has_value());
}

TEST(FileURL, CarriesAnyBytesAndComparesWithoutOneTrailingSlash) {
    const std::string raw = "/x/\xFE\xFF name%#?/";
    const FileURL url = FileURL::fromPath(raw);
    const std::string text = url.text();
    // Bytes outside ASCII become %FE%FF, and the space, percent, hash and question mark become
    // %20, %25, %23 and %3F. Left bare, "#" and "?" would begin a fragment or a query. Slashes
    // stay as they are.
    EXPECT_TRUE(text.starts_with("file:///x/%FE%FF%20name%25%23%3F/"));
    EXPECT_EQ(FileURL::parse(text), url);
    // The host may be empty or "localhost". Another host, checked below, would name a file on a
    // different machine and is refused.
    EXPECT_EQ(FileURL::parse("file://localhost/a%20b")->path, "/a b");
    // Just one trailing slash is dropped for comparison, and the root keeps its only one.
    EXPECT_EQ(url.comparablePath(), "/x/\xFE\xFF name%#?");
    EXPECT_EQ(FileURL::fromPath("/").comparablePath(), "/");
    EXPECT_FALSE(FileURL::parse("file://host/a"));
    // An escape needs two hexadecimal digits, so one cut off at the end of the text is refused and
    // not read as plain characters.
    EXPECT_FALSE(FileURL::parse("file:///a%2"));
}

} // namespace
} // namespace kelvarin
