/*
 * Checks the words and colours of the notice shown for a disconnected disk. The first test calls
 * the text functions directly with a fixed "now", so no expected text depends on the day it runs.
 * The other two load the QML component offscreen and read the properties of its children, which
 * they find by object name. The default locale is shared by the whole process, so the text test
 * sets it before comparing and sets it back after trying another.
 */
#include "Features/HUD/Theme.h"
#include "Features/ScanSessions/DisconnectedNoticeTexts.h"
#include "tests/QtSupport/QtTestApp.h"

#include <QColor>

#include <QLocale>
#include <QQmlEngine>

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using Texts = DisconnectedNoticeTexts;

TEST(DisconnectedNotice, SaysWhatIsShownAndHowToScanAgain) {
    test::testApplication();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime now(QDate(2026, 3, 10), QTime(15, 0));
    const QDateTime earlierToday(QDate(2026, 3, 10), QTime(9, 5));
    const QDateTime yesterday(QDate(2026, 3, 9), QTime(9, 5));
    EXPECT_EQ(Texts::title("Photos"), QStringLiteral("Photos is disconnected"));
    // Without a result to show, the detail is only the call to reconnect: the ejection time and
    // the third flag, both given here, add nothing.
    EXPECT_EQ(Texts::detail(false, earlierToday, true, now),
              QStringLiteral("Connect the disk again to scan it."));
    // An invalid QDateTime leaves out the "at ..." part, so the sentence ends right after
    // "ejected".
    EXPECT_EQ(
        Texts::detail(true, QDateTime(), false, now),
        QStringLiteral("Showing what was counted before it was ejected. Connect the disk again to scan it."));
    EXPECT_EQ(Texts::detail(true, QDateTime(), true, now),
              QStringLiteral("Showing what was counted before it was ejected. The scan did not finish. "
                             "Connect the disk again to scan it."));
    // The same calendar day as now gives the clock alone (09:05 against 15:00 on March 10); the
    // day before puts the date in front. The expected clock text is built with QLocale, so it
    // follows the short format of the locale data in use.
    EXPECT_EQ(Texts::ejectedTime(earlierToday, now), QLocale().toString(QTime(9, 5), QLocale::ShortFormat));
    EXPECT_EQ(Texts::ejectedTime(yesterday, now),
              QStringLiteral("Mar 9, 2026 ") + QLocale().toString(QTime(9, 5), QLocale::ShortFormat));
    EXPECT_TRUE(Texts::detail(true, yesterday, false, now)
                    .startsWith("Showing what was counted before it was "
                                "ejected at Mar 9, 2026 "));
    EXPECT_EQ(Texts::buttonLabel("Macintosh HD"), QStringLiteral("Show Macintosh HD"));
    // A German desktop reads the month in English, as every other word; its clock stays its own.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The text is kept in a variable so that the English default is back before the comparison;
    // the default would otherwise carry over into later tests of the process.
    const QString german = Texts::ejectedTime(yesterday, now);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(german, QStringLiteral("Mar 9, 2026 09:05"));
}

TEST(DisconnectedNotice, LoadsOffscreenAndShowsTheButtonOnlyWithNameAndAction) {
    test::testApplication();
    const QUrl url(QStringLiteral("qrc:/Kelvarin/ScanSessions/DisconnectedNotice.qml"));
    struct Case {
        QString startupName;
        bool offersStartup;
        bool buttonShown;
    };
    // Both conditions must hold: "System" with the offer shows the button, while an empty name or
    // a missing offer hides it.
    const Case cases[] = {{"System", true, true}, {"", true, false}, {"System", false, false}};
    for (const Case& c : cases) {
        auto loaded = test::loadQml(url, {{"name", "Photos"},
                                          {"showsResult", true},
                                          {"startupName", c.startupName},
                                          {"offersStartup", c.offersStartup}});
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        // A failing QML binding can leave the object loaded and only log a warning, so a non-null
        // object alone would not prove a good load.
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
        auto* title = loaded.object->findChild<QObject*>("title");
        auto* detail = loaded.object->findChild<QObject*>("detail");
        auto* button = loaded.object->findChild<QObject*>("showStartup");
        // Stops here if an object name in the QML no longer matches, before the null pointer is
        // used below.
        ASSERT_TRUE(title && detail && button);
        EXPECT_EQ(title->property("text").toString(), QStringLiteral("Photos is disconnected"));
        EXPECT_TRUE(detail->property("text").toString().startsWith("Showing what was counted"));
        EXPECT_EQ(button->property("visible").toBool(), c.buttonShown);
    }
}

// On the always-dark Overview the notice is drawn with the dark kit colours, not as a light box
// from the system palette; in a light scope with the light ones.
TEST(DisconnectedNotice, DrawsInTheSchemeOfItsPlace) {
    test::testApplication();
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The root object is the wrapping Item that forces the scheme, so the alias is what lets
        // the test reach the notice inside it.
        auto loaded =
            test::loadQmlText(QByteArray("import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.ScanSessions\n"
                                         "Item { Scheme.forced: ") +
                              (dark ? "Scheme.Dark" : "Scheme.Light") +
                              "\n property alias notice: notice\n"
                              " DisconnectedNotice { id: notice; name: \"Photos\" } }");
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        QObject* notice = loaded.object->property("notice").value<QObject*>();
        const HUDPalette* ramps = dark ? Theme::instance().darkPalette() : Theme::instance().lightPalette();
        // The expected colours come from the palette itself, so new colour values do not break the
        // test; a notice that takes the other scheme's ramp or another step does.
        EXPECT_EQ(notice->property("color").value<QColor>(), ramps->neutral()->step3());
        EXPECT_EQ(notice->findChild<QObject*>("title")->property("color").value<QColor>(),
                  ramps->neutral()->step12());
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
}

} // namespace
} // namespace kelvarin
