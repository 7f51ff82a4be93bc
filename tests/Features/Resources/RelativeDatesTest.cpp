#include "Features/Resources/RelativeDates.h"
#include "Features/Resources/AppFormat.h"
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

// The numeric style counts every unit, and a moment still to come reads as the present. Its words are
// the interface's, English, whatever the user's language.
TEST(RelativeDates, NumericStyleInTwoLocales) {
    const double now = 1'772'582'400.0;
    struct Case {
        double offset;
        const char* text;
    };
    const Case cases[] = {
        {-10, "0 seconds ago"},      {-day - hour, "1 day ago"}, {-30 * hour, "1 day ago"},
        {-15 * day, "2 weeks ago"},  {-400 * day, "1 year ago"}, {5 * minute, "0 seconds ago"},
        {40 * day, "0 seconds ago"},
    };
    for (const Case& c : cases) {
        for (const char* locale : {"en_US", "de_DE"})
            EXPECT_EQ(RelativeDates::numericText(now + c.offset, now, locale), c.text)
                << c.offset << " " << locale;
    }
}

// A German desktop (LANG=de_DE.UTF-8) reads the dates in English, as every other word of the program,
// with the numbers in its own form.
TEST(RelativeDates, WordsInEnglishAndNumbersInTheUsersForm) {
    const double now = 1'772'582'400.0;
    const double year = 365 * day;
    struct Case {
        const char* locale;
        double offset;
        const char* named;
        const char* numeric;
    };
    const Case cases[] = {
        {"de_DE", -10, "now", "0 seconds ago"},
        {"de_DE", -27 * minute, "27 minutes ago", "27 minutes ago"},
        {"de_DE", -45 * day, "last month", "1 month ago"},
        {"de_DE", -30 * hour, "yesterday", "1 day ago"},
        {"de_DE", 5 * minute, "in 5 minutes", "0 seconds ago"},
        {"de_DE", -1500 * year, "1.500 years ago", "1.500 years ago"},
        {"en_US", -1500 * year, "1,500 years ago", "1,500 years ago"},
        {"fr_FR", -3 * hour, "3 hours ago", "3 hours ago"},
        {"de", -4 * day, "4 days ago", "4 days ago"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.offset));
        EXPECT_EQ(RelativeDates::text(now + c.offset, now, c.locale), c.named);
        EXPECT_EQ(RelativeDates::numericText(now + c.offset, now, c.locale), c.numeric);
    }

    // The forms in the program's locale, as the window shows them.
    test::testApplication();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    using namespace std::chrono;
    const auto then = system_clock::time_point(seconds(1'772'582'400 - 27 * 60));
    const auto at = system_clock::time_point(seconds(1'772'582'400));
    EXPECT_EQ(RelativeDates::text(then, at).toStdString(), "27 minutes ago");
    EXPECT_EQ(RelativeDates::numericText(then, at).toStdString(), "27 minutes ago");
    EXPECT_EQ(RelativeDates::text(QDateTime::fromSecsSinceEpoch(1'772'582'400 - 45 * 86'400),
                                  QDateTime::fromSecsSinceEpoch(1'772'582'400))
                  .toStdString(),
              "last month");
    // Day and month names are English; the region stays.
    const QLocale words = RelativeDates::wordsLocale();
    EXPECT_EQ(words.language(), QLocale::English);
    EXPECT_EQ(words.territory(), QLocale::Germany);
    EXPECT_EQ(words.toString(QDate(2026, 3, 5), u"dddd d MMM"), "Thursday 5 Mar");
    EXPECT_EQ(words.toString(270.55, 'f', 2), "270,55");
    // The day a file changed, as Explorer and Applications write it.
    EXPECT_EQ(AppFormat::dayText(system_clock::time_point(seconds(1'772'625'600))).toStdString(), // noon UTC
              "Mar 4, 2026");
    EXPECT_EQ(RelativeDates::wordsLocaleName("de_DE"), "en_DE");
    EXPECT_EQ(RelativeDates::wordsLocaleName("C.UTF-8"), "en");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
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
