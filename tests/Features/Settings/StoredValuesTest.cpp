/*
 * Checks how settings survive on disk: typed reads, files that are broken or too large, and the
 * settings types built on those reads, from byte units to the inactivity policy. Most tests put
 * raw JSON into a DefaultsFile and read it through UserDefaults or a settings type. Where a test
 * must prove what reached the disk, it calls sync and reads through reopened(), so the values held
 * by the first object cannot answer for the file. The tables build a new DefaultsFile for each
 * case, so no case sees another's values.
 */
#include "Features/Settings/StoredValues.h"
#include "Features/Resources/ByteUnitsStore.h"
#include "Features/Settings/InactivityPolicyDefaults.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/QtTestApp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace kelvarin {
namespace {

using test::DefaultsFile;

// The match tests pass vectors of this plain struct to RememberedDisk::match, which needs no real
// mounted volume to compare against.
struct Volume {
    std::string id, name, path;
};

// The files a settings file that could not be read was kept as.
std::vector<std::filesystem::path> keptAside(const DefaultsFile& file) {
    // The wait comes before the listing, since a write still under way could otherwise be missed
    // and the count come out too low.
    EXPECT_TRUE(UserDefaults::waitForWrites(std::chrono::milliseconds(test::waitLimit)));
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(file.tree.root())) {
        // The prefix leaves out defaults.json itself, and whatever follows the hyphen is accepted.
        // The iterator does not go into subfolders and promises no order, so callers check the
        // count before they take an element.
        if (entry.path().filename().string().starts_with("defaults.json.unreadable-"))
            aside.push_back(entry.path());
    }
    return aside;
}

TEST(UserDefaults, KeepsValueTypesAndLeavesUnknownKeysAlone) {
    test::testApplication();
    DefaultsFile file(R"({"someone.else": [1, "two"], "history.retentionDays": 180})");
    file.defaults->setValue(QStringLiteral("scanning.launchDisk"), QStringLiteral("lastUsed"));
    // The sync comes first because status() can only report a failed write once it was tried, and
    // the reopened object reads what is in the file.
    file.defaults->sync();
    EXPECT_EQ(file.defaults->status(), QSettings::NoError);
    const auto reopened = file.reopened();
    EXPECT_EQ(UserDefaults::string(*reopened, "scanning.launchDisk"), QStringLiteral("lastUsed"));
    EXPECT_EQ(UserDefaults::integer(*reopened, "history.retentionDays"), 180);
    // A key the program does not know survives a write of another key.
    EXPECT_EQ(reopened->value("someone.else").toList().size(), 2);
    // Typed reads refuse other types instead of converting.
    EXPECT_EQ(UserDefaults::string(*reopened, "history.retentionDays"), std::nullopt);
    // "lastUsed" holds no number in any form, so this line does not settle how text made of digits
    // is read: in the retention table further down "30" still loads as a month.
    EXPECT_EQ(UserDefaults::integer(*reopened, "scanning.launchDisk"), std::nullopt);
}

TEST(UserDefaults, ReadingAMistypedFileNeverRewritesIt) {
    test::testApplication();
    const std::string json = R"({"sizes.units": 7, "scanning.lastDisk": "not a dictionary"})";
    DefaultsFile file(json);
    // A number under the units key gives the decimal default, and text where the disk's dictionary
    // belongs gives no disk. Neither read may put its fallback into the file.
    EXPECT_EQ(ByteUnitsStore::read(*file.defaults), ByteUnits::decimal);
    EXPECT_EQ(RememberedDisk::read(*file.defaults), std::nullopt);
    file.defaults->sync();
    // Comparing the whole text also catches a file written back with the same values but other
    // spacing or key order.
    EXPECT_EQ(file.contents().toStdString(), json);
}

TEST(UserDefaults, AnUnreadableFileIsKeptAsideBeforeTheFirstWrite) {
    test::testApplication();
    // The text ends after a comma with no closing brace, so it does not parse as a whole. The
    // retention entry in it is well formed, yet its read must give nothing: no part of a broken
    // file is used.
    const std::string broken =
        R"({"settings.ignoredFolders": ["/home/u/keep"], "history.retentionDays": 30,)";
    DefaultsFile file(broken);
    EXPECT_EQ(UserDefaults::integer(*file.defaults, "history.retentionDays"), std::nullopt);
    file.defaults->setValue(QStringLiteral("onboarding.done"), true);
    file.defaults->sync();
    EXPECT_EQ(file.defaults->status(), QSettings::NoError);

    const auto aside = keptAside(file);
    ASSERT_EQ(aside.size(), 1u);
    std::ifstream kept(aside[0]);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), broken);
    const auto reopened = file.reopened();
    EXPECT_EQ(reopened->value("onboarding.done").toBool(), true);
    // One key means the new file began empty: neither the ignored folders nor the 30 days were
    // carried over from the broken text.
    EXPECT_EQ(reopened->allKeys().size(), 1);
}

// A file past the limit is set aside unread, as one that does not parse is, even when it would
// parse: read whole, a huge one ended every start. One at the limit is read.
TEST(UserDefaults, AFileOverTheLimitIsKeptAsideUnread) {
    test::testApplication();
    const std::string json = R"({"history.retentionDays": 30})";
    // The two sizes stand on either side of the limit, so an error of one byte in the comparison
    // fails one of them.
    for (const std::size_t size : {UserDefaults::fileLimit, UserDefaults::fileLimit + 1}) {
        SCOPED_TRACE(size);
        // JSON allows spaces after the closing brace, so both files would parse and size alone
        // decides. The limit must be no smaller than the JSON text, or the unsigned subtraction
        // wraps.
        DefaultsFile file(json + std::string(size - json.size(), ' '));
        const bool read = size <= UserDefaults::fileLimit;
        EXPECT_EQ(UserDefaults::integer(*file.defaults, "history.retentionDays"),
                  read ? std::optional<qint64>(30) : std::nullopt);
        // Counted before setValue: opening and reading alone must set the large file aside,
        // without waiting for a write.
        const auto aside = keptAside(file);
        ASSERT_EQ(aside.size(), read ? 0u : 1u);
        if (!read) {
            // The same size shows the file was kept whole and not cut at the limit.
            EXPECT_EQ(std::filesystem::file_size(aside[0]), size);
        }
        file.defaults->setValue(QStringLiteral("onboarding.done"), true);
        file.defaults->sync();
        EXPECT_EQ(file.defaults->status(), QSettings::NoError);
        // At the limit the retention days stay beside the new key, which makes 2. Over it only
        // onboarding.done is there, which makes 1.
        EXPECT_EQ(file.reopened()->allKeys().size(), read ? 2 : 1);
    }
}

TEST(LaunchDisk, ReadsOnlyTheExactWord) {
    test::testApplication();
    struct Case {
        const char* json;
        LaunchDisk disk;
    };
    // One capital letter is enough to miss. Empty text, the right word inside an array and a
    // missing key all end at startup too.
    const Case cases[] = {
        {.json = R"({"scanning.launchDisk": "lastUsed"})", .disk = LaunchDisk::lastUsed},
        {.json = R"({"scanning.launchDisk": "LastUsed"})", .disk = LaunchDisk::startup},
        {.json = R"({"scanning.launchDisk": ""})", .disk = LaunchDisk::startup},
        {.json = R"({"scanning.launchDisk": ["lastUsed"]})", .disk = LaunchDisk::startup},
        {.json = R"({})", .disk = LaunchDisk::startup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        DefaultsFile file(c.json);
        EXPECT_EQ(LaunchDisks::read(*file.defaults), c.disk);
    }
}

TEST(RememberedDisk, ReadsOnlyAWholeDictionaryOfStrings) {
    test::testApplication();
    struct Case {
        const char* json;
        std::optional<RememberedDisk> disk;
    };
    // The id, name and path must all be there as text. An unknown extra key is let through when it
    // holds text, as "extra" does, but a number under one, as in "size": 1, makes the whole
    // dictionary unreadable.
    const Case cases[] = {
        {.json = R"({"scanning.lastDisk": {"id": "U", "name": "Photos", "path": "/media/p", "extra": "x"}})",
         .disk = RememberedDisk{"U", "Photos", "/media/p"}},
        {.json = R"({"scanning.lastDisk": {"id": "U", "path": "/media/p"}})", .disk = std::nullopt},
        {.json = R"({"scanning.lastDisk": {"id": 3, "name": "Photos", "path": "/media/p"}})",
         .disk = std::nullopt},
        {.json = R"({"scanning.lastDisk": {"id": "U", "name": "P", "path": "/p", "size": 1}})",
         .disk = std::nullopt},
        {.json = R"({"scanning.lastDisk": ["U", "P", "/p"]})", .disk = std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        DefaultsFile file(c.json);
        EXPECT_EQ(RememberedDisk::read(*file.defaults), c.disk);
    }
    DefaultsFile file;
    const RememberedDisk disk{"U", "Photos", "/media/p"};
    ASSERT_TRUE(disk.write(*file.defaults));
    EXPECT_EQ(RememberedDisk::read(*file.defaults), disk);
    // Bytes JSON text cannot hold are refused rather than stored changed.
    EXPECT_FALSE((RememberedDisk{"U", "P", "/media/\xff"}.write(*file.defaults)));
    // The refused write must leave the earlier record as it was, neither cleared nor half
    // replaced.
    EXPECT_EQ(RememberedDisk::read(*file.defaults), disk);
    RememberedDisk::forget(*file.defaults);
    EXPECT_EQ(RememberedDisk::read(*file.defaults), std::nullopt);
}

TEST(RememberedDisk, RecognisesAPathOnlyVolumeOnlyUnderItsName) {
    // The id here is the same as the path, so it says only where the volume is mounted. Another
    // stick mounted there would have the same id, hence the name must agree as well.
    const RememberedDisk pathOnly{"/media/stick", "STICK", "/media/stick"};
    const std::vector<Volume> renamed{{"/media/stick", "OTHER", "/media/stick"}};
    EXPECT_FALSE(pathOnly.match(renamed));
    const std::vector<Volume> same{{"/media/stick", "OTHER", "/media/stick"},
                                   {"/media/stick", "STICK", "/media/stick"}};
    // Both volumes share the id, so the search must go on past OTHER and not stop at the first
    // equal id.
    ASSERT_TRUE(pathOnly.match(same));
    EXPECT_EQ(pathOnly.match(same)->name, "STICK");
    // A real UUID is enough whatever the name.
    const RememberedDisk withUUID{"1234-ABCD", "Photos", "/media/p"};
    const std::vector<Volume> uuidVolumes{{"1234-ABCD", "Renamed", "/media/q"}};
    EXPECT_TRUE(withUUID.match(uuidVolumes));
}

TEST(HistoryRetention, ReadsKnownDaysAndFallsBackToNinety) {
    test::testApplication();
    struct Case {
        const char* json;
        HistoryRetention retention;
    };
    // Numbers outside the known choices, such as 7, fall back to a quarter, and an array is not
    // opened for its number. Text made of digits does count: "30" gives a month.
    const Case cases[] = {
        {.json = R"({})", .retention = HistoryRetention::quarter},
        {.json = R"({"history.retentionDays": 90})", .retention = HistoryRetention::quarter},
        {.json = R"({"history.retentionDays": 7})", .retention = HistoryRetention::quarter},
        {.json = R"({"history.retentionDays": "soon"})", .retention = HistoryRetention::quarter},
        {.json = R"({"history.retentionDays": -1})", .retention = HistoryRetention::forever},
        {.json = R"({"history.retentionDays": 365})", .retention = HistoryRetention::year},
        {.json = R"({"history.retentionDays": "30"})", .retention = HistoryRetention::month},
        {.json = R"({"history.retentionDays": [180]})", .retention = HistoryRetention::quarter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        DefaultsFile file(c.json);
        EXPECT_EQ(HistoryRetentions::read(*file.defaults), c.retention);
    }
    EXPECT_EQ(HistoryRetentions::title(HistoryRetention::year), QStringLiteral("1 year"));
    EXPECT_EQ(HistoryRetentions::title(HistoryRetention::forever), QStringLiteral("Forever"));
    // The fallback to 90 belongs to read. fromDays neither rounds nor substitutes, so 91 gives
    // nothing.
    EXPECT_EQ(HistoryRetentions::fromDays(91), std::nullopt);
}

TEST(InactivityPolicyDefaults, RoundTripsAndDropsWhatIsNotADate) {
    test::testApplication();
    DefaultsFile file(R"({"developer.inactiveDays": 0,
        "developer.keepActiveUntil": {"/p/a": {"$date": "2030-01-02T03:04:05.000Z"}, "/p/b": "tomorrow"},
        "developer.ignoredFolders": ["/p/c"]})");
    const InactivityPolicy loaded = InactivityPolicyDefaults::load(*file.defaults);
    // A stored 0 is not taken as a period: the load replaces it with 90.
    EXPECT_EQ(loaded.days, 90);
    ASSERT_EQ(loaded.keepActive.size(), 1u);
    EXPECT_TRUE(loaded.keepActive.contains("/p/a"));
    EXPECT_EQ(loaded.ignored, std::vector<std::string>{"/p/c"});
    // Only the days change, so equality after reopening also proves that the kept date and the
    // ignored folder were written back.
    InactivityPolicy changed = loaded;
    changed.days = 12;
    InactivityPolicyDefaults::save(changed, *file.defaults);
    file.defaults->sync();
    EXPECT_EQ(InactivityPolicyDefaults::load(*file.reopened()), changed);
}

// "For ever" is the clock's last date in memory and 4001-01-01 in the file; neither may overflow.
TEST(InactivityPolicyDefaults, ForEverSurvivesSaveLoadAndNormalising) {
    test::testApplication();
    DefaultsFile file(R"({"developer.keepActiveUntil": {"/p/old": {"$date": "4001-01-01T00:00:00.000Z"},
        "/p/far": {"$date": "9999-12-31T00:00:00.000Z"}}})");
    const InactivityPolicy loaded = InactivityPolicyDefaults::load(*file.defaults);
    // The second date lies beyond the year 4001 mark and must come back as the same maximum, not
    // as a date of its own.
    ASSERT_EQ(loaded.keepActive.size(), 2u);
    EXPECT_EQ(loaded.keepActive.at("/p/old"), InactivityPolicy::Date::max());
    EXPECT_EQ(loaded.keepActive.at("/p/far"), InactivityPolicy::Date::max());

    InactivityPolicy always;
    always.keepActive = {{"/p/app", InactivityPolicy::Date::max()}};
    InactivityPolicyDefaults::save(always, *file.defaults);
    file.defaults->sync();
    // Reads the stored dictionary directly, because load would turn the mark back into the maximum
    // and hide what was written.
    const auto stored = UserDefaults::dictionary(*file.defaults, SettingsKeys::keepActiveUntil);
    ASSERT_TRUE(stored);
    const auto date = UserDefaults::date(stored->value("/p/app"));
    ASSERT_TRUE(date);
    // Compared in UTC: in a zone west of Greenwich, midnight on 1 January is still 31 December
    // 4000.
    EXPECT_EQ(date->toUTC().date(), QDate(4001, 1, 1));
    const InactivityPolicy reread = InactivityPolicyDefaults::load(*file.reopened());
    EXPECT_EQ(reread, always);
    const auto now = std::chrono::system_clock::now();
    EXPECT_EQ(InactivityPolicy::make(now, reread.days, reread.keepActive, reread.ignored).keepActive,
              always.keepActive);
}

TEST(UserDefaults, AnArrayDropsOnlyItsElementsThatAreNotText) {
    test::testApplication();
    struct Case {
        const char* json;
        std::optional<QStringList> read;
    };
    // Nested arrays are not flattened, so "/c" is lost. [7] gives an empty list because the value
    // is an array, while a bare string or an object gives no list at all.
    const Case cases[] = {
        {.json = R"(["/a", 3, "/b"])", .read = QStringList{"/a", "/b"}},
        {.json = R"([null, {"x": 1}, ["/c"], true, "/a"])", .read = QStringList{"/a"}},
        {.json = R"([7])", .read = QStringList{}},
        {.json = R"([])", .read = QStringList{}},
        {.json = R"("/a")", .read = std::nullopt},
        {.json = R"({"/a": 1})", .read = std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // The case's text becomes the value of developer.ignoredFolders, which must stay the key
        // that SettingsKeys::ignoredProjects names.
        DefaultsFile file(std::string(R"({"developer.ignoredFolders": )") + c.json + "}");
        EXPECT_EQ(UserDefaults::stringArray(*file.defaults, SettingsKeys::ignoredProjects), c.read);
    }
}

TEST(InactivityPolicyDefaults, ASaveKeepsTheGoodElementsOfAnArrayWithABadOne) {
    test::testApplication();
    DefaultsFile file(R"({"developer.ignoredFolders": ["/p/a", 3, "/p/b"]})");
    InactivityPolicy policy = InactivityPolicyDefaults::load(*file.defaults);
    // A load that refused the whole array would leave this list empty, and the save below, made
    // only to change the days, would then wipe both folders from the file.
    EXPECT_EQ(policy.ignored, (std::vector<std::string>{"/p/a", "/p/b"}));
    policy.days = 12;
    InactivityPolicyDefaults::save(policy, *file.defaults);
    file.defaults->sync();
    EXPECT_EQ(UserDefaults::stringArray(*file.reopened(), SettingsKeys::ignoredProjects),
              (QStringList{"/p/a", "/p/b"}));
}

} // namespace
} // namespace kelvarin
