#include "Features/Resources/ByteUnitsStore.h"
#include "Features/Resources/Inflection.h"
#include "Features/Resources/SizeTexts.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/QtTestApp.h"

#include <QLocale>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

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

void expectTexts(ByteUnits units, std::initializer_list<TextCase> cases) {
    for (const TextCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes));
        EXPECT_EQ(SizeTexts::formatBytes(c.bytes, units).toStdString(), c.text);
    }
}

using ByteUnitsTexts = EnglishLocale;

TEST_F(ByteUnitsTexts, WritesBinarySizes) {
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
    const Case cases[] = {
        {.count = 1, .plural = "items", .noun = "item"},
        {.count = 2, .plural = "items", .noun = "items"},
        {.count = 1, .plural = "entries", .noun = "entry"},
        {.count = 1, .plural = "matches", .noun = "match"},
        {.count = 1, .plural = "boxes", .noun = "box"},
        {.count = -1, .plural = "bytes", .noun = "byte"},
        {.count = 1, .plural = "glass", .noun = "glass"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Inflection::noun(c.count, c.plural), c.noun) << c.plural;
}

TEST(ByteUnits, ConvertsThresholdsBetweenUnits) {
    struct Case {
        std::int64_t value;
        ByteUnits from, to;
        std::int64_t result;
    };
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
    ByteUnitsStore store;
    QSignalSpy changed(&store, &ByteUnitsStore::valueChanged);
    store.setValue(ByteUnits::decimal);
    EXPECT_EQ(changed.count(), 0);
    store.setValue(ByteUnits::binary);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(store.format(1'024), QStringLiteral("1 KiB"));
}

TEST_F(ByteUnitsTexts, FollowsTheSharedUnitsOnEveryCall) {
    ByteUnitsStore& shared = ByteUnitsStore::shared();
    const ByteUnits before = shared.value();
    shared.setValue(ByteUnits::binary);
    EXPECT_EQ(SizeTexts::formatBytes(1'048'576), QStringLiteral("1 MiB"));
    shared.setValue(ByteUnits::decimal);
    EXPECT_EQ(SizeTexts::formatBytes(1'048'576), QStringLiteral("1 MB"));
    shared.setValue(before);
}

} // namespace
} // namespace kelvarin
