/*
 * These tests pin down the value types of the history and their text, hash and JSON forms. The
 * plain tests build values in memory, send them through a parser or encoder and compare them with
 * the original. The fixture tests go through a real store and a raw connection to the same
 * database, so defaults and finished sessions come from stored rows. A recurring rule is that an
 * absent optional is left out of the JSON, while a missing required key is a decode error that
 * names its kind.
 */
#include "tests/Persistence/HistoryTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unordered_set>

namespace kelvarin::test {
namespace {

TEST(Uuid, ParsesEitherCaseAndWritesUpperCase) {
    // Input may be lower case, but text() gives upper case, so one id has a single spelling
    // wherever it is compared as text, as in the SQL these tests build.
    const auto parsed = Uuid::parse("6f9619ff-8b86-d011-b42d-00c04fc964ff");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->text(), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_EQ(Uuid::parse(parsed->text()), parsed);
    // Each string breaks one part of the 8-4-4-4-12 form: nothing at all, no hyphens, one digit
    // short, one digit long, an underscore for the last hyphen, a letter beyond F, and braces.
    for (const char* bad :
         {"", "6F9619FF8B86D011B42D00C04FC964FF", "6F9619FF-8B86-D011-B42D-00C04FC964F",
          "6F9619FF-8B86-D011-B42D-00C04FC964FFF", "6F9619FF-8B86-D011-B42D_00C04FC964FF",
          "GF9619FF-8B86-D011-B42D-00C04FC964FF", "{6F9619FF-8B86-D011-B42D-00C04FC964F}"}) {
        EXPECT_EQ(Uuid::parse(bad), std::nullopt) << bad;
    }
    const auto a = Uuid::random();
    EXPECT_NE(a, Uuid::random());
    // Index 14 is the first digit of the third group (8 + 1 + 4 + 1), where a random UUID carries
    // its version, 4.
    EXPECT_EQ(a.text()[14], '4');
}

TEST(FileIdentity, EqualityNeedsAllFourFieldsSameFileOnlyVolumeAndNumber) {
    const FileIdentity base{"VOL-A", 42, 100, 700.5};
    struct Case {
        const char* change;
        FileIdentity other;
        bool equal;
        bool sameFile;
    };
    // Each row changes one field of base. A changed size or date makes the values unequal but
    // still names the same file; a changed volume or number names another file.
    const Case cases[] = {
        {"nothing", base, true, true},
        {"date by a fraction", {"VOL-A", 42, 100, 700.5000001}, false, true},
        {"size", {"VOL-A", 42, 101, 700.5}, false, true},
        {"volume", {"VOL-B", 42, 100, 700.5}, false, false},
        {"number", {"VOL-A", 43, 100, 700.5}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        EXPECT_EQ(base == c.other, c.equal);
        EXPECT_EQ(base.isSameFile(c.other), c.sameFile);
        // Hashes are compared for equal values alone, since unequal values may collide without
        // breaking the hash contract.
        if (c.equal) {
            EXPECT_EQ(std::hash<FileIdentity>{}(base), std::hash<FileIdentity>{}(c.other));
        }
    }
}

TEST(FileIdentity, JsonNeedsEveryKeyAndIgnoresOthers) {
    // The largest 64-bit number would lose digits if the JSON passed it through a double or a
    // signed integer.
    const FileIdentity identity{"VOL-A", UINT64_MAX, 100, 700.5};
    const auto json = identity.toJson();
    EXPECT_EQ(FileIdentity::fromJson(json), identity);
    auto extra = json;
    extra["colour"] = "blue";
    EXPECT_EQ(FileIdentity::fromJson(extra), identity);
    // Each required key is removed in turn, and the error has to name that very key, not just
    // report a failed decode.
    for (const char* key : {"volumeUUID", "inode", "size", "modificationDate"}) {
        auto missing = json;
        missing.erase(key);
        const auto decoded = FileIdentity::fromJson(missing);
        ASSERT_FALSE(decoded.has_value()) << key;
        EXPECT_EQ(decoded.error(), (JsonDecodeError{JsonDecodeError::Kind::keyNotFound, key}));
    }
}

TEST(ItemStatus, TextsAreTheCaseNamesMatchedExactly) {
    std::set<std::string> texts;
    for (const auto status : enumCases<ItemStatus>()) {
        texts.insert(std::string(name(status)));
        EXPECT_EQ(parse<ItemStatus>(name(status)), status);
    }
    // The set drops repeats, so 11 entries mean that no two statuses share a text.
    EXPECT_EQ(texts.size(), 11u);
    EXPECT_EQ(parse<ItemStatus>("Trashed"), std::nullopt);
    EXPECT_EQ(parse<ItemStatus>("trashed "), std::nullopt);
    EXPECT_EQ(name(ItemStatus::needsReview), "needsReview");
    EXPECT_EQ(name(ItemStatus::cleanedByTool), "cleanedByTool");
    // Going over the whole enum means a newly added status is expected to be not restorable until
    // this line is changed.
    for (const auto status : enumCases<ItemStatus>())
        EXPECT_EQ(isRestorable(status), status == ItemStatus::trashed || status == ItemStatus::unknown);
    EXPECT_EQ(itemStatus(UnprocessedStatus::skipped), ItemStatus::skipped);
    EXPECT_EQ(itemStatus(UnprocessedStatus::needsReview), ItemStatus::needsReview);
}

TEST(ItemOutcome, JsonHasOneCaseKeyOverItsData) {
    struct Case {
        ItemOutcome outcome;
        const char* json;
    };
    // The optional trash path and byte count appear both present and absent: cleanedByTool() gives
    // an empty object, cleanedByTool(12) gives freedBytes.
    const Case cases[] = {
        {ItemOutcome::trashed("/t/a"), R"({"trashed":{"trashPath":"/t/a"}})"},
        {ItemOutcome::failed("busy"), R"({"failed":{"reason":"busy"}})"},
        {ItemOutcome::skipped("changed"), R"({"skipped":{"reason":"changed"}})"},
        {ItemOutcome::needsReview("changed"), R"({"needsReview":{"reason":"changed"}})"},
        {ItemOutcome::unknown("r"), R"({"unknown":{"reason":"r"}})"},
        {ItemOutcome::unknown("r", "/t/b"), R"({"unknown":{"reason":"r","trashPath":"/t/b"}})"},
        {ItemOutcome::cleanedByTool(), R"({"cleanedByTool":{}})"},
        {ItemOutcome::cleanedByTool(12), R"({"cleanedByTool":{"freedBytes":12}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(c.outcome.toJson(), nlohmann::json::parse(c.json));
        EXPECT_EQ(ItemOutcome::fromJson(nlohmann::json::parse(c.json)), c.outcome);
    }
    const JsonDecodeError keyCount{JsonDecodeError::Kind::typeMismatch,
                                   "Invalid number of keys found, expected one."};
    EXPECT_EQ(ItemOutcome::fromJson(nlohmann::json::object()).error(), keyCount);
    EXPECT_EQ(
        ItemOutcome::fromJson(nlohmann::json::parse(R"({"failed":{"reason":"a"},"skipped":{"reason":"b"}})"))
            .error(),
        keyCount);
    // A key that names no case is not counted, so "other" beside "failed" still leaves exactly one
    // known key.
    EXPECT_EQ(ItemOutcome::fromJson(nlohmann::json::parse(R"({"other":1,"failed":{"reason":"a"}})")),
              ItemOutcome::failed("a"));
    EXPECT_EQ(ItemOutcome::fromJson(nlohmann::json::parse(R"({"failed":{}})")).error().kind,
              JsonDecodeError::Kind::keyNotFound);
    // Both outcomes carry the reason "a", so the hash has to mix in the case as well as the text.
    EXPECT_NE(std::hash<ItemOutcome>{}(ItemOutcome::failed("a")),
              std::hash<ItemOutcome>{}(ItemOutcome::skipped("a")));
}

class HistoryRows : public HistoryStoreFixture {};

TEST_F(HistoryRows, ASessionWrittenWithThreeColumnsReadsWithDefaults) {
    const auto id = Uuid::random();
    // The insert bypasses the store and names three columns, so the remaining ones take the
    // defaults of the table itself.
    RawDatabase(path()).exec("INSERT INTO sessions (id, source, started_at) VALUES ('" + id.text() +
                             "', 'review', 12)");
    auto session = store->session(id);
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(*session, (HistorySession{id, "review", 12, std::nullopt, false, SessionCounts::zero(), 0, 0}));
}

TEST_F(HistoryRows, RecordsHashAndCompareOverEveryFieldAndRoundTripThroughJson) {
    const auto session = begin(5);
    // The file number lies above the signed 64-bit range, while size 10 and allocated size 4096
    // differ so that bytes() shows which one it used.
    auto item = newItem("/home/u/a", (1ULL << 63) + 9, 10, 4096);
    item.object = HistoryObject{"dockerVolume", "vol1", "data"};
    item.companionOf = Uuid::random();
    HistoryItem stored{item.id,
                       session.id,
                       item.originalPath,
                       "/t/a",
                       std::nullopt,
                       item.identity,
                       4096,
                       item.ruleID,
                       item.sourceModule,
                       item.action,
                       ItemStatus::trashed,
                       "note",
                       7,
                       item.companionOf,
                       item.object,
                       5,
                       6};
    EXPECT_EQ(stored.bytes(), 4096);
    // Without an allocated size bytes() falls back to the logical size, 10 instead of 4096.
    auto withoutAllocation = stored;
    withoutAllocation.allocatedSize = std::nullopt;
    EXPECT_EQ(withoutAllocation.bytes(), 10);
    EXPECT_EQ(withoutAllocation.logicalSize(), 10);

    auto later = stored;
    later.updatedAt = 7;
    EXPECT_NE(stored, later);
    // stored goes in twice and later differs by its update time alone, so three inserts leave two
    // entries.
    const std::unordered_set<HistoryItem> set{stored, later, stored};
    EXPECT_EQ(set.size(), 2u);

    EXPECT_EQ(HistoryItem::fromJson(stored.toJson()), stored);
    EXPECT_EQ(HistoryItem::fromJson(withoutAllocation.toJson()), withoutAllocation);
    EXPECT_FALSE(withoutAllocation.toJson().contains("allocatedSize"));
    EXPECT_EQ(NewHistoryItem::fromJson(item.toJson()), item);
    // A finished session has an end time and an open one has none, so the two round trips cover
    // both forms of the optional.
    auto finished = *store->finishSession(session.id, 9, true);
    EXPECT_EQ(HistorySession::fromJson(finished.toJson()), finished);
    EXPECT_EQ(HistorySession::fromJson(session.toJson()), session);
    EXPECT_FALSE(session.toJson().contains("finishedAt"));
    const SavedReviewItem saved{Uuid::random(), 1, {0, 1, 2, 250, 251}, 3.5, "/p", "VOL"};
    EXPECT_EQ(SavedReviewItem::fromJson(saved.toJson()), saved);
    auto noPath = item.toJson();
    noPath.erase("originalPath");
    EXPECT_EQ(NewHistoryItem::fromJson(noPath).error().kind, JsonDecodeError::Kind::keyNotFound);
}

} // namespace
} // namespace kelvarin::test
