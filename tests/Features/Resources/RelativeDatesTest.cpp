#include "Features/Resources/RelativeDates.h"
#include "tests/QtSupport/QtTestApp.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <chrono>

namespace kelvarin {
namespace {

constexpr double minute = 60, hour = 3'600, day = 86'400;

TEST(RelativeDates, NamedStyleWithTheLargestWholeUnit) {
    const double now = 1'772'582'400.0; // 2026-03-04 00:00 UTC
    struct Case {
        double offset;
        const char* text;
    };
    const Case cases[] = {
        {-10, "now"},
        {-minute, "1 minute ago"},
        {-5 * minute, "5 minutes ago"},
        {-3 * hour, "3 hours ago"},
        // Two hours back cross midnight here; they are still two hours, not a day.
        {-2 * hour, "2 hours ago"},
        {-23 * hour, "23 hours ago"},
        {-30 * hour, "yesterday"},
        {-4 * day, "4 days ago"},
        {-10 * day, "last week"},
        {-21 * day, "3 weeks ago"},
        {-45 * day, "last month"},
        {-90 * day, "3 months ago"},
        {-400 * day, "last year"},
        {-800 * day, "2 years ago"},
        {5 * minute, "in 5 minutes"},
        {30 * hour, "tomorrow"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RelativeDates::text(now + c.offset, now, "en_US"), c.text) << c.offset;
    // A session without a language (LANG=C) reads English, with its singular.
    for (const char* locale : {"C", "C.UTF-8", "POSIX"}) {
        EXPECT_EQ(RelativeDates::text(now - 90, now, locale), "1 minute ago") << locale;
        EXPECT_EQ(RelativeDates::text(now - 3 * hour, now, locale), "3 hours ago") << locale;
    }
}

// The numeric style counts every unit, and a moment still to come reads as the present.
TEST(RelativeDates, NumericStyleInTwoLocales) {
    const double now = 1'772'582'400.0;
    struct Case {
        double offset;
        const char* english;
        const char* german;
    };
    const Case cases[] = {
        {-10, "0 seconds ago", "vor 0 Sekunden"},      {-day - hour, "1 day ago", "vor 1 Tag"},
        {-30 * hour, "1 day ago", "vor 1 Tag"},        {-15 * day, "2 weeks ago", "vor 2 Wochen"},
        {-400 * day, "1 year ago", "vor 1 Jahr"},      {5 * minute, "0 seconds ago", "vor 0 Sekunden"},
        {40 * day, "0 seconds ago", "vor 0 Sekunden"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RelativeDates::numericText(now + c.offset, now, "en_US"), c.english) << c.offset;
        EXPECT_EQ(RelativeDates::numericText(now + c.offset, now, "de_DE"), c.german) << c.offset;
    }
}

TEST(RelativeDates, EveryFormSaysTheSame) {
    test::testApplication();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    using namespace std::chrono;
    const auto now = system_clock::time_point(seconds(1'772'582'400));
    const QDateTime qNow = QDateTime::fromSecsSinceEpoch(1'772'582'400);
    for (const int ago : {30, 300, 7'200, 108'000, 2'000'000}) {
        const std::string expected = RelativeDates::text(1'772'582'400.0 - ago, 1'772'582'400.0, "en_US");
        EXPECT_EQ(RelativeDates::text(now - seconds(ago), now).toStdString(), expected) << ago;
        EXPECT_EQ(RelativeDates::text(qNow.addSecs(-ago), qNow).toStdString(), expected) << ago;
    }
}

} // namespace
} // namespace kelvarin
