/*
 * Checks the texts AppFormat gives views for byte counts and ages. Byte texts depend on
 * ByteUnitsStore::shared(), one store for the whole process, so the fixture saves its units before
 * each test and puts them back afterwards, even when a check has failed. Number and month texts
 * follow the default locale, which is set to US English first.
 */
#include "Features/Resources/AppFormat.h"
#include "Features/Resources/ByteUnitsStore.h"
#include "tests/QtSupport/QtTestApp.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace kelvarin {
namespace {

struct AppFormatTest : ::testing::Test {
    void SetUp() override {
        test::testApplication();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        before = ByteUnitsStore::shared().value();
    }
    void TearDown() override { ByteUnitsStore::shared().setValue(before); }
    ByteUnits before{};
};

// An unknown size is a dash; a known one reads the units in force at each call, and 0 stays a number.
TEST_F(AppFormatTest, BytesOfAnUnknownCountIsADashAndOfAKnownOneFollowsTheUnits) {
    struct Case {
        ByteUnits units;
        std::optional<std::int64_t> bytes;
        const char* text;
    };
    // 1'572'864 is 1.5 times 1'048'576, so both known sizes read 1.5 in their own units.
    const Case cases[] = {
        {ByteUnits::decimal, std::nullopt, "\u2014"}, {ByteUnits::binary, std::nullopt, "\u2014"},
        {ByteUnits::decimal, 0, "0 bytes"},           {ByteUnits::binary, 0, "0 bytes"},
        {ByteUnits::decimal, 1'500'000, "1.5 MB"},    {ByteUnits::binary, 1'572'864, "1.5 MiB"},
    };
    const AppFormat format;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ByteUnitsStore::shared().setValue(c.units);
        EXPECT_EQ(AppFormat::bytes(c.bytes).toStdString(), c.text);
        // What a view passes: undefined and null are none, numbers are counts.
        const QVariant value = c.bytes ? QVariant(qint64(*c.bytes)) : QVariant();
        EXPECT_EQ(format.bytes(value).toStdString(), c.text);
    }
    EXPECT_EQ(format.bytes(QVariant::fromValue(nullptr)), QStringLiteral("\u2014"));
    // Text that is not a number counts as unknown, not as 0.
    EXPECT_EQ(format.bytes(QVariant(QStringLiteral("a lot"))), QStringLiteral("\u2014"));
}

TEST_F(AppFormatTest, AgesAreToldFromNowAndTheHelpNamesTheDay) {
    const AppFormat format;
    // Noon is the fixed point: 3600 seconds earlier is still the same day, and 800 days are two
    // full years with the rest dropped.
    const QDateTime now(QDate(2026, 3, 20), QTime(12, 0));
    EXPECT_EQ(format.shortAge(now.addSecs(-3600), now), QStringLiteral("Today"));
    EXPECT_EQ(format.shortAge(now.addDays(-3), now), QStringLiteral("3 d"));
    EXPECT_EQ(format.shortAge(now.addDays(-800), now), QStringLiteral("2 yr"));
    EXPECT_EQ(format.shortAge(QDateTime(), now), QString());
    EXPECT_EQ(format.lastChanged(QDateTime(QDate(2026, 3, 4), QTime(23, 10))),
              QStringLiteral("Last changed Mar 4, 2026"));
    EXPECT_EQ(format.lastChanged(QDateTime()), QString());
}

} // namespace
} // namespace kelvarin
