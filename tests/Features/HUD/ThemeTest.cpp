/*
 * Checks how the HUD theme settles on dark or light, its accessibility switches, its colour ramps
 * and the fonts picked for the HUD. Most theme tests hand the theme a fake portal that stores each
 * read and replies when the test calls answer, so the state before, between and after replies can
 * be looked at. Later changes are played by emitting the fake's settingChanged. The last test uses
 * the D-Bus portal on a real session bus instead and has to run the event loop itself, because
 * messages arrive there asynchronously.
 */
#include "Features/HUD/Theme.h"
#include "Features/HUD/HUDType.h"
#include "tests/QtSupport/QtTestApp.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <map>

namespace kelvarin {
namespace {

// Answers reads only when the test says so, as the portal answers later.
class FakePortal final : public AppearancePortal {
public:
    // Only stores the callback, so the theme gets through its reads without learning anything.
    // There is one slot per group and key: a second read of the same key replaces the first
    // callback.
    void read(const QString& group, const QString& key, std::function<void(QVariant)> answer) override {
        asked[{group, key}] = std::move(answer);
    }
    void answer(const QString& group, const QString& key, const QVariant& value) {
        auto it = asked.find({group, key});
        // ASSERT leaves only this method, so after a failed lookup the calling test still goes on.
        ASSERT_NE(it, asked.end()) << key.toStdString() << " was never asked";
        // The callback stays in the map, so the same key can be answered again.
        it->second(value);
    }
    std::map<std::pair<QString, QString>, std::function<void(QVariant)>> asked;
};

const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString scheme = QStringLiteral("color-scheme");

// The theme was given the owning pointer, so portal is borrowed and must not be used once theme is
// gone.
struct ThemeWithFake {
    FakePortal* portal;
    std::unique_ptr<Theme> theme;
};

ThemeWithFake makeTheme() {
    test::testApplication();
    auto portal = std::make_unique<FakePortal>();
    // Taken before the move, which leaves the unique_ptr null.
    FakePortal* raw = portal.get();
    return {raw, std::make_unique<Theme>(std::move(portal))};
}

TEST(Theme, SchemeFromThePortal) {
    struct Case {
        const char* name;
        QVariant answer;
        bool dark;
        const char* source;
    };
    // Only 1 and 2 decide the scheme. Every other answer, including an empty one, ends with the
    // source "default", because these cases set no application palette.
    const Case cases[] = {
        {"1 is dark", QVariant(1u), true, "portal"},
        {"2 is light", QVariant(2u), false, "portal"},
        {"0 leaves it to the palette", QVariant(0u), false, "default"},
        {"no answer leaves it to the palette", QVariant(), false, "default"},
        {"an unknown value leaves it to the palette", QVariant(7u), false, "default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new theme for each case, so no earlier answer carries over.
        auto [portal, theme] = makeTheme();
        EXPECT_FALSE(theme->dark()); // nothing known before the answer
        portal->answer(appearance, scheme, c.answer);
        EXPECT_EQ(theme->dark(), c.dark);
        EXPECT_EQ(theme->source(), QString::fromLatin1(c.source));
        EXPECT_EQ(theme->palette()->dark(), c.dark);
    }
}

TEST(Theme, FollowsAChangeAndForcingWins) {
    auto [portal, theme] = makeTheme();
    // Made before the first answer, so that answer is counted too. dark() is false both before and
    // after it, yet the signal is expected: schemeChanged means more than dark() flipping.
    QSignalSpy changed(theme.get(), &Theme::schemeChanged);
    portal->answer(appearance, scheme, 2u);
    emit portal->settingChanged(appearance, scheme, 1u);
    EXPECT_TRUE(theme->dark());
    EXPECT_EQ(changed.count(), 2);                                        // light from the portal, then dark
    emit portal->settingChanged(QStringLiteral("org.other"), scheme, 2u); // another group is ignored
    EXPECT_TRUE(theme->dark());

    theme->forceScheme(ColorScheme::light);
    EXPECT_FALSE(theme->dark());
    EXPECT_EQ(theme->source(), QStringLiteral("forced"));
    // While a scheme is forced, portal changes must not show through.
    emit portal->settingChanged(appearance, scheme, 1u);
    EXPECT_FALSE(theme->dark());
    // Clearing the forced scheme goes back to the portal's last value, 1, without a new read or
    // answer.
    theme->forceScheme(std::nullopt);
    EXPECT_TRUE(theme->dark());
}

TEST(Theme, PaletteFallbackJudgesWindowAgainstText) {
    QPalette darkPalette;
    darkPalette.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    darkPalette.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    QPalette lightPalette;
    lightPalette.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    lightPalette.setColor(QPalette::WindowText, QColor(0x10, 0x10, 0x10));
    // What counts is the window against its text: 0x20 behind 0xEE is dark, 0xF0 behind 0x10 is
    // light.
    EXPECT_TRUE(Theme::paletteIsDark(darkPalette));
    EXPECT_FALSE(Theme::paletteIsDark(lightPalette));

    auto [portal, theme] = makeTheme();
    // The palette belongs to the whole application, so it is put back at the end; otherwise later
    // tests that expect light by default would see a dark one. The checks in between are EXPECTs,
    // so a failure does not skip the restore.
    const QPalette original = QGuiApplication::palette();
    QGuiApplication::setPalette(darkPalette);
    EXPECT_TRUE(theme->dark());
    EXPECT_EQ(theme->source(), QStringLiteral("palette"));
    portal->answer(appearance, scheme, 2u); // the portal's answer outranks the palette
    EXPECT_FALSE(theme->dark());
    QGuiApplication::setPalette(original);
}

TEST(Theme, AccessibilityFromThePortalElseOff) {
    auto [portal, theme] = makeTheme();
    EXPECT_FALSE(theme->reduceMotion());
    EXPECT_FALSE(theme->increasedContrast());
    EXPECT_FALSE(theme->reduceTransparency());
    QSignalSpy changed(theme.get(), &Theme::accessibilityChanged);
    portal->answer(appearance, QStringLiteral("contrast"), 1u);
    // The sense is inverted: animations switched off means reduced motion is on. This key also
    // lives in another group than contrast.
    portal->answer(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), false);
    EXPECT_TRUE(theme->increasedContrast());
    EXPECT_TRUE(theme->reduceMotion());
    EXPECT_EQ(changed.count(), 2);
    emit portal->settingChanged(appearance, QStringLiteral("contrast"), 0u);
    EXPECT_FALSE(theme->increasedContrast());
}

TEST(Theme, PalettesHoldBothSchemes) {
    auto [portal, theme] = makeTheme();
    EXPECT_EQ(theme->lightPalette()->signal()->step1(), QColor(0xF7, 0xFF, 0xFE));
    EXPECT_EQ(theme->darkPalette()->signal()->step1(), QColor(0x15, 0x1E, 0x1D));
    EXPECT_EQ(theme->darkPalette()->warning()->step9(), theme->lightPalette()->warning()->step9());
    // Compares pointers, so "protected" must give the very same ramp object as neutral(). Names
    // are case-sensitive, and an unknown one gives null.
    EXPECT_EQ(theme->darkPalette()->toneRamp(QStringLiteral("protected")), theme->darkPalette()->neutral());
    EXPECT_EQ(theme->darkPalette()->toneRamp(QStringLiteral("Protected")), nullptr);
    EXPECT_EQ(theme->lightPalette()->category(QStringLiteral("appData")), QColor(0xE8, 0x7B, 0xA4));
    // An unknown category gives a fully transparent colour, unlike toneRamp, which gives null.
    EXPECT_EQ(theme->lightPalette()->category(QStringLiteral("AppData")).alpha(), 0);
    // QColor holds alpha in 16 bits: 0.12 becomes 7864 of 65535, about 0.119997. Rounding to 8
    // bits would give 31/255, about 0.1216, and miss the tolerance.
    EXPECT_NEAR(theme->darkPalette()->signal()->faded(9, 0.12).alphaF(), 0.12, 1e-4);
}

TEST(HUDType, FallsBackToTheBundledFamiliesOnlyWhenTheDesktopNamesNone) {
    const QStringList installed = {"Cantarell", "Inter", "JetBrains Mono", "DejaVu Sans"};
    struct Case {
        const char* desktop;
        QStringList installed;
        const char* fallback;
        const char* picked;
    };
    // The desktop's family wins if installed, then the fallback if installed. With neither there,
    // the desktop's name comes back unchanged, as in the last case.
    const Case cases[] = {
        {"Cantarell", installed, "Inter", "Cantarell"},
        {"Sans Serif", installed, "Inter", "Inter"},
        {"monospace", installed, "JetBrains Mono", "JetBrains Mono"},
        {"Missing Font", installed, "Inter", "Inter"},
        {"Sans Serif", {"DejaVu Sans"}, "Inter", "Sans Serif"}, // nothing better installed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktop);
        EXPECT_EQ(HUDType::pickFamily(c.desktop, c.installed, c.fallback), QString::fromLatin1(c.picked));
    }
}

TEST(HUDType, DisplayFontIsExpandedTrackedAndUpperCase) {
    test::testApplication();
    const QFont display = HUDType::instance().display(24);
    EXPECT_EQ(display.pixelSize(), 24);
    EXPECT_EQ(display.stretch(), int(QFont::Expanded));
    EXPECT_EQ(display.weight(), QFont::Bold);
    EXPECT_NEAR(display.letterSpacing(), 2.4, 1.0 / 64); // kept in 1/64 px
    EXPECT_EQ(display.capitalization(), QFont::AllUppercase);
    const QFont label = HUDType::instance().label();
    EXPECT_EQ(label.pixelSize(), 11);
    EXPECT_EQ(label.weight(), QFont::Medium);
    // 2 px is exactly 128/64, so no tolerance is needed here.
    EXPECT_DOUBLE_EQ(label.letterSpacing(), 2);
}

// The desktop's portal over a real session bus: a change it announces turns the theme at once.
// Runs where a session bus is there and no portal holds its name (dbus-run-session).
TEST(Theme, FollowsTheDesktopPortalOnTheSessionBus) {
    test::testApplication();
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    // The portal: a connection of its own, as the desktop's portal is another process.
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
    const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    // The name is taken before the theme is built, so the theme's first reads reach this
    // connection, which registers no object to answer them.
    if (!bus.registerService(service))
        GTEST_SKIP() << "a portal already runs on this bus";
    Theme theme(makeDBusAppearancePortal());
    QSignalSpy changed(&theme, &Theme::schemeChanged);
    const auto announce = [&](uint value) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        // The value is wrapped in QDBusVariant so that it travels as a D-Bus variant; a bare uint
        // would give the signal another signature.
        signal << appearance << scheme << QVariant::fromValue(QDBusVariant(QVariant(value)));
        ASSERT_TRUE(bus.send(signal));
    };
    const auto waitFor = [&](bool dark) {
        QDeadlineTimer deadline(5000);
        // processEvents returns early when nothing is pending, so this polls until the scheme
        // matches or five seconds have passed.
        while (theme.dark() != dark && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return theme.dark() == dark;
    };
    // Let the theme's first reads fail before the change arrives.
    QDeadlineTimer settle(300);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    announce(1);
    EXPECT_TRUE(waitFor(true));
    // A dark palette could also make dark() true; the source shows that the signal did it.
    EXPECT_EQ(theme.source(), QStringLiteral("portal"));
    announce(2);
    EXPECT_TRUE(waitFor(false));
    EXPECT_GE(changed.count(), 2);
    bus.unregisterService(service);
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
}

} // namespace
} // namespace kelvarin
