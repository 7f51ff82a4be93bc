/*
 * Checks how byte counts become text in decimal and binary units, how words agree with a count,
 * and how thresholds convert between the two systems. Some tests name the units in the call and
 * depend on nothing shared; others go through ByteUnitsStore::shared(), where the units in force
 * at the moment of the call decide. That store lives for the whole process, so a unit set there
 * carries over to later tests until it is set again. The last test follows such a change into a
 * QML binding.
 */
#include "Features/Resources/ByteUnitsStore.h"
#include "Features/Resources/Inflection.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/QtTestApp.h"

#include <QLocale>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

// The grouping comma in 1,023 and the point in 1.5 come from the default locale, so the expected
// texts rest on US English. ByteUnitsTexts below is this same fixture under a second name.
struct EnglishLocale : ::testing::Test {
    void SetUp() override {
        test::testApplication();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
};

struct TextCase {
    std::int64_t bytes;
    const char* text;
};

// Passes the units explicitly, so the shared store plays no part. The trace names the byte count,
// as each case fails at the same line.
void expectTexts(ByteUnits units, std::initializer_list<TextCase> cases) {
    for (const TextCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes));
        EXPECT_EQ(SizeTexts::formatBytes(c.bytes, units).toStdString(), c.text);
    }
}

using ByteUnitsTexts = EnglishLocale;

TEST_F(ByteUnitsTexts, WritesBinarySizes) {
    // Rounding can push a size into the next unit. KiB has no decimals, so 1'048'064, which is
    // 1,023.5 KiB, would round to 1,024 KiB and reads 1 MiB. MiB has one, so 1,023.5 MiB stays,
    // while 1'073'736'000, about 1,023.994 MiB, becomes 1 GiB. TiB is the largest unit and keeps
    // counting past 1,024. INT64_MIN has no positive counterpart in int64_t, so its size can't be
    // had by plain negation.
    expectTexts(ByteUnits::binary, {
                                       {.bytes = 0, .text = "0 bytes"},
                                       {.bytes = 1, .text = "1 byte"},
                                       {.bytes = 999, .text = "999 bytes"},
                                       {.bytes = 1'023, .text = "1,023 bytes"},
                                       {.bytes = -512, .text = "-512 bytes"},
                                       {.bytes = 1'024, .text = "1 KiB"},
                                       {.bytes = 1'047'552, .text = "1,023 KiB"},
                                       {.bytes = 1'048'064, .text = "1 MiB"},
                                       {.bytes = 1'048'166, .text = "1 MiB"},
                                       {.bytes = 1'572'864, .text = "1.5 MiB"},
                                       {.bytes = 1'073'217'536, .text = "1,023.5 MiB"},
                                       {.bytes = 1'073'736'000, .text = "1 GiB"},
                                       {.bytes = 5'368'709'120, .text = "5 GiB"},
                                       {.bytes = 1'099'511'627'776, .text = "1 TiB"},
                                       {.bytes = std::int64_t(1) << 50, .text = "1,024 TiB"},
                                       {.bytes = -2'048, .text = "-2 KiB"},
                                       {.bytes = INT64_MIN, .text = "-8,388,608 TiB"},
                                   });
    EXPECT_EQ(SizeTexts::binaryText(1'572'864), QStringLiteral("1.5 MiB"));
}

TEST_F(ByteUnitsTexts, WritesDecimalSizesAsTheFileSizeFormatterDoes) {
    // Decimals grow with the unit: none for KB, at most one for MB, at most two for GB. 999'499 is
    // 999.499 KB and rounds down to 999 KB; 999'500 would round to 1,000 KB and so moves up to 1
    // MB.
    expectTexts(ByteUnits::decimal, {
                                        {.bytes = 0, .text = "0 bytes"},
                                        {.bytes = 1, .text = "1 byte"},
                                        {.bytes = 999, .text = "999 bytes"},
                                        {.bytes = 1'000, .text = "1 KB"},
                                        {.bytes = 999'499, .text = "999 KB"},
                                        {.bytes = 999'500, .text = "1 MB"},
                                        {.bytes = 1'500'000, .text = "1.5 MB"},
                                        {.bytes = 123'456'789, .text = "123.5 MB"},
                                        {.bytes = 12'345'678'901, .text = "12.35 GB"},
                                        {.bytes = 2'000'000'000'000, .text = "2 TB"},
                                        {.bytes = -1'500'000, .text = "-1.5 MB"},
                                    });
}

TEST_F(ByteUnitsTexts, CountsWithTheNounInflected) {
    EXPECT_EQ(SizeTexts::fileCountText(1), QStringLiteral("1 file"));
    EXPECT_EQ(SizeTexts::fileCountText(0), QStringLiteral("0 files"));
    EXPECT_EQ(SizeTexts::fileCountText(1'234), QStringLiteral("1,234 files"));
    EXPECT_EQ(SizeTexts::folderCountText(1), QStringLiteral("1 folder"));
    EXPECT_EQ(SizeTexts::folderCountText(2), QStringLiteral("2 folders"));
    struct Case {
        std::int64_t count;
        const char* plural;
        const char* noun;
    };
    // The plural goes in, and 1 and -1 bring out the singular. The ending decides how: entries
    // becomes entry, matches loses two letters, glass has no plural ending to lose, and formulae
    // is irregular. Upper case is kept.
    const Case cases[] = {
        {.count = 1, .plural = "items", .noun = "item"},
        {.count = 2, .plural = "items", .noun = "items"},
        {.count = 1, .plural = "entries", .noun = "entry"},
        {.count = 1, .plural = "matches", .noun = "match"},
        {.count = 1, .plural = "boxes", .noun = "box"},
        {.count = -1, .plural = "bytes", .noun = "byte"},
        {.count = 1, .plural = "glass", .noun = "glass"},
        {.count = 1, .plural = "ITEMS", .noun = "ITEM"},
        {.count = 1, .plural = "ENTRIES", .noun = "ENTRY"},
        {.count = 1, .plural = "Copies", .noun = "Copy"},
        {.count = 1, .plural = "formulae", .noun = "formula"},
        {.count = 2, .plural = "formulae", .noun = "formulae"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Inflection::noun(c.count, c.plural), c.noun) << c.plural;
}

// The counted noun takes the count's form wherever it stands after the count; a phrase of its own
// ("with several tags") is no counted noun.
TEST_F(ByteUnitsTexts, CountedTextsInflectTheCountedNoun) {
    struct Case {
        const char* key;
        qint64 count;
        const char* text;
    };
    // With a count of 1 the words tied to the noun change too: are becomes is, their folders
    // becomes its folder, they hold becomes it holds. With 3 only the number is filled in. A key
    // such as Step %lld of 3 has no noun to change.
    const Case cases[] = {
        {.key = "%lld items", .count = 1, .text = "1 item"},
        {.key = "%lld items", .count = 2, .text = "2 items"},
        {.key = "%lld more places", .count = 1, .text = "1 more place"},
        {.key = "%lld old versions", .count = 1, .text = "1 old version"},
        {.key = "%lld old versions", .count = 3, .text = "3 old versions"},
        {.key = "%lld with several tags", .count = 1, .text = "1 with several tags"},
        {.key = "%lld in use", .count = 1, .text = "1 in use"},
        {.key = "%lld ITEMS", .count = 1, .text = "1 ITEM"},
        {.key = "Delete %lld items permanently?", .count = 1, .text = "Delete 1 item permanently?"},
        {.key = "%lld items are gone from their folders, so they left Review.",
         .count = 1,
         .text = "1 item is gone from its folder, so it left Review."},
        {.key = "%lld locations could not be read; what they hold is unknown.",
         .count = 1,
         .text = "1 location could not be read; what it holds is unknown."},
        {.key = "%lld locations could not be read; what they hold is unknown.",
         .count = 3,
         .text = "3 locations could not be read; what they hold is unknown."},
        {.key = "Step %lld of 3", .count = 1, .text = "Step 1 of 3"},
        {.key = "%lld d", .count = 1, .text = "1 d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Texts::counted(c.key, c.count), QString::fromUtf8(c.text)) << c.key;
}

TEST(ByteUnits, ConvertsThresholdsBetweenUnits) {
    struct Case {
        std::int64_t value;
        ByteUnits from, to;
        std::int64_t result;
    };
    // The number a person reads stays and its unit changes: 100 MB becomes 100 MiB, which is
    // 104'857'600 bytes. 1'500'000 is no whole count of MB but is 1,500 KB, so it becomes 1,500
    // KiB, or 1'536'000. 999 lies below the first unit step and stays.
    const Case cases[] = {
        {.value = 100'000'000, .from = ByteUnits::decimal, .to = ByteUnits::binary, .result = 104'857'600},
        {.value = 104'857'600, .from = ByteUnits::binary, .to = ByteUnits::decimal, .result = 100'000'000},
        {.value = 1'500'000, .from = ByteUnits::decimal, .to = ByteUnits::binary, .result = 1'536'000},
        {.value = 0, .from = ByteUnits::decimal, .to = ByteUnits::binary, .result = 0},
        {.value = 123, .from = ByteUnits::binary, .to = ByteUnits::binary, .result = 123},
        {.value = 999, .from = ByteUnits::decimal, .to = ByteUnits::binary, .result = 999},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ByteUnitsMath::convert(c.value, c.from, c.to), c.result) << c.value;
    EXPECT_EQ(ByteUnitsMath::power(ByteUnits::binary, 4), 1'099'511'627'776);
    EXPECT_EQ(ByteUnitsMath::power(ByteUnits::decimal, 0), 1);
}

TEST(ByteUnitsStore, ReadsTheStoredWordAndAnnouncesOnlyChanges) {
    test::testApplication();
    struct Case {
        const char* json;
        ByteUnits units;
    };
    // Only the exact word selects binary: a capital letter, a number or a missing key falls back
    // to decimal.
    const Case cases[] = {
        {.json = R"({"sizes.units": "binary"})", .units = ByteUnits::binary},
        {.json = R"({"sizes.units": "Binary"})", .units = ByteUnits::decimal},
        {.json = R"({"sizes.units": 1024})", .units = ByteUnits::decimal},
        {.json = R"({})", .units = ByteUnits::decimal},
    };
    for (const Case& c : cases) {
        test::DefaultsFile file(c.json);
        EXPECT_EQ(ByteUnitsStore::read(*file.defaults), c.units) << c.json;
    }
    // A separate store, so the shared units stay as they are and the spy sees just the changes
    // made here.
    ByteUnitsStore store{ByteUnits::decimal};
    QSignalSpy changed(&store, &ByteUnitsStore::valueChanged);
    store.setValue(ByteUnits::decimal);
    EXPECT_EQ(changed.count(), 0);
    store.setValue(ByteUnits::binary);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(store.format(1'024), QStringLiteral("1 KiB"));
}

TEST_F(ByteUnitsTexts, FollowsTheSharedUnitsOnEveryCall) {
    ByteUnitsStore& shared = ByteUnitsStore::shared();
    // Saved and set back because other tests read the same store. The checks in between are
    // EXPECT, which carries on after a failure, so the last line is still reached.
    const ByteUnits before = shared.value();
    shared.setValue(ByteUnits::binary);
    EXPECT_EQ(SizeTexts::formatBytes(1'048'576), QStringLiteral("1 MiB"));
    shared.setValue(ByteUnits::decimal);
    EXPECT_EQ(SizeTexts::formatBytes(1'048'576), QStringLiteral("1 MB"));
    shared.setValue(before);
}

// A view that shows a size through the store is drawn again as soon as the units change, not only
// when the size itself changes.
TEST_F(EnglishLocale, ShownSizesFollowTheUnitsAtOnce) {
    ByteUnitsStore::shared().setValue(ByteUnits::decimal);
    // The binding calls format with a constant, so a change of units has to make QML run that call
    // again though its argument stays the same.
    auto loaded = test::loadQmlText(R"(
        import QtQuick
        import Kelvarin.Resources
        Text { text: ByteUnitsStore.format(1500000000); property bool binary: ByteUnitsStore.binary
               property var store: ByteUnitsSource })");
    EXPECT_EQ(loaded.object->property("store").value<QObject*>(), &ByteUnitsStore::shared()); // one store
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    EXPECT_EQ(loaded.object->property("text").toString(),
              SizeTexts::formatBytes(1'500'000'000, ByteUnits::decimal));
    // No events are processed between the change and the check: the text must be new by the time
    // setValue returns.
    ByteUnitsStore::shared().setValue(ByteUnits::binary);
    EXPECT_EQ(loaded.object->property("text").toString(),
              SizeTexts::formatBytes(1'500'000'000, ByteUnits::binary));
    EXPECT_TRUE(loaded.object->property("binary").toBool());
    // The way back shows that the binding still follows after its first update.
    ByteUnitsStore::shared().setValue(ByteUnits::decimal);
    EXPECT_EQ(loaded.object->property("text").toString(),
              SizeTexts::formatBytes(1'500'000'000, ByteUnits::decimal));
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

} // namespace
} // namespace kelvarin
