/*
 * Tests the application's entry class and the windows it loads: the names Qt derives folders from,
 * the opening size, the menu, the relaunch question and the Settings window. The scene tests share
 * a fixture that builds a root view over temporary settings, lets BralvikApp load the scenes into
 * a QML engine and keeps the main window found there. They then work on that window through object
 * names, properties and key events, and put small QML objects in place of the updater. The Qt
 * application object is shared by the tests, so changes to it have to be undone.
 */
#include "KELVARIN/BralvikApp.h"

#include "Features/Resources/UserDefaults.h"
#include "Features/Settings/WindowPlacement.h"
#include "Features/Shell/RootView.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <memory>

namespace kelvarin {
namespace {

// The test programs' own application, whose settings folder is a temporary one of its own.
QApplication& application() {
    // Qt reads this variable while the application object is being built, so it has to be set
    // before the first call of testApplication(). The offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return test::testApplication();
}

// The root over defaults in a temporary folder, an empty mount table and no update or crash services.
RootView::Services windowServices(QSettings& defaults, SettingsStore& settings) {
    // The services hold plain pointers to both arguments, so the defaults and the settings must
    // outlive the root view built from them.
    RootView::Services services;
    services.defaults = &defaults;
    services.settings = &settings;
    // Runs when the root asks for its sessions, with the settings passed in at that moment. The
    // startup session is shared: ScanSessions holds it, and the default factory is made from it.
    // The monitor's list of volumes is empty, so the mounts of the machine do not come in.
    services.makeSessions = [](const SettingsStore& s) {
        auto startup =
            std::make_shared<ScanSession>("/", RuleSet::empty(), s.developerPolicy(), s.ignoredFolders(),
                                          ScanSession::Dependencies::production("/", RuleSet::empty()));
        return std::make_unique<ScanSessions>(
            startup, std::make_unique<VolumeMonitor>([] { return std::vector<MountedVolume>{}; }, false),
            ScopeCoverage{}, ScanSessions::defaultFactory(startup));
    };
    return services;
}

// Qt makes its own folders from the application's names (the compiled-QML cache at every start):
// they must land in the program's folder, not in one named after an earlier name.
TEST(BralvikAppNames, QtsOwnFoldersAreTheProgramsFolders) {
    application();
    test::TempTree tree;
    // Notes a variable's state now and returns a function that puts it back later, so it must be
    // called before the variable is changed. Whether it was set is kept apart from its value,
    // because qgetenv gives an empty array for an unset variable and for an empty one.
    const auto restore = [](const char* variable) {
        return [variable, set = qEnvironmentVariableIsSet(variable), value = qgetenv(variable)] {
            set ? qputenv(variable, value) : qunsetenv(variable);
        };
    };
    const auto restoreCache = restore("XDG_CACHE_HOME");
    const auto restoreConfig = restore("XDG_CONFIG_HOME");
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString((tree.root() / "cache").string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((tree.root() / "config").string()));
    const QString organization = QCoreApplication::organizationName();
    const QString name = QCoreApplication::applicationName();

    BralvikApp::nameApplication();
    // Qt works these paths out from the names at the moment of the call, so they are read before
    // the old names return. It puts the organization and then the application below the base
    // folder. The expected cache/kelvarin has a single level, so an organization name such as "x"
    // would fail here by giving cache/x/kelvarin.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);

    // The application object outlives this test, and tests that run later in the same program
    // expect its old names.
    QCoreApplication::setOrganizationName(organization);
    QCoreApplication::setApplicationName(name);
    restoreCache();
    restoreConfig();
    EXPECT_EQ(cache.toStdString(), (tree.root() / "cache" / "kelvarin").string());
    EXPECT_EQ(config.toStdString(), (tree.root() / "config" / "kelvarin").string());
    // The display name is separate from the application name, so the window can show capitals
    // while the folder is in lower case.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("KELVARIN"));
}

// Members are destroyed in reverse order, and the tests rely on that: the engine goes first, with
// the scenes that show the root view, then the entry, the root view, the settings, the defaults
// and finally the tree they are stored in. Moving a member can leave another with a dangling
// pointer.
class BralvikAppScenes : public ::testing::Test {
protected:
    // A failed ASSERT here keeps googletest from running the test body, so the tests may use
    // window without checking it. The engine owns the window; the pointer is just borrowed.
    void SetUp() override {
        ASSERT_TRUE(entry.loadScenes(engine, rootView));
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        ASSERT_NE(window, nullptr);
    }
    QApplication& app = application(); // first: the engine needs the application object
    test::TempTree tree;
    std::unique_ptr<QSettings> defaults =
        UserDefaults::open(QString::fromStdString((tree.root() / "defaults.json").string()));
    SettingsStore settings{*defaults};
    RootView rootView{windowServices(*defaults, settings)};
    BralvikApp entry;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
};

TEST_F(BralvikAppScenes, MainWindowOpensWithRootView) {
    EXPECT_EQ(window->objectName(), "mainWindow");
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(window->findChild<QObject*>("rootView"), nullptr);
    // No minimum width; the minimum height leaves room for the rail.
    EXPECT_EQ(window->minimumWidth(), 0);
    // The minimum height wins over a smaller opening height, as the test of the main window's size
    // below relies on.
    EXPECT_EQ(window->minimumHeight(), 682);
    // The window holds the root built before it loaded.
    EXPECT_EQ(window->property("rootView").value<QObject*>(), &rootView);
    EXPECT_EQ(window->property("title").toString(), "KELVARIN");
}

// The window opens whole on the screen it opens on: a small screen, or one whose panels and docks take
// room, gets a smaller window; a large one gets 1280 × 800.
TEST(BralvikAppOpening, TheWindowFitsTheScreensFreeArea) {
    struct Case {
        const char* screen;
        QRect available;
        QSize size;
    };
    // The expected sizes leave 8 pixels of the width and 48 of the height free, then stop at 1280
    // × 800. For 1280 × 768 that gives 1272 × 720; for 1302 × 736 the width 1294 is cut to 1280
    // and the height is 688. The position of the area plays no part, so a screen with negative
    // coordinates gets the full size, and so does an empty rectangle.
    const Case cases[] = {
        {"1920 x 1200 with a top bar", QRect(0, 32, 1920, 1168), QSize(1280, 800)},
        {"1280 x 800 with a top bar", QRect(0, 32, 1280, 768), QSize(1272, 720)},
        {"1280 x 800 with a bottom panel", QRect(0, 0, 1280, 756), QSize(1272, 708)},
        {"1366 x 768 with a dock and a top bar", QRect(64, 32, 1302, 736), QSize(1280, 688)},
        {"a second screen to the left", QRect(-1440, 0, 1440, 900), QSize(1280, 800)},
        {"an unknown screen", QRect(), QSize(1280, 800)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        EXPECT_EQ(BralvikApp::openingSizeWithin(c.available), c.size);
    }
}

TEST_F(BralvikAppScenes, TheMainWindowOpensWithinTheScreen) {
    // Taken from the platform and not fixed, so the expectations are worked out from it. If 700
    // pixels of height were free, the opening height would be 652 and the window would still be
    // 682 high.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize opening = BralvikApp::openingSizeWithin(available);
    EXPECT_EQ(entry.openingSize(), opening);
    EXPECT_EQ(window->width(), opening.width());
    EXPECT_LE(window->width(), available.width());
    // Never below the height the rail needs.
    EXPECT_EQ(window->height(), std::max(opening.height(), window->minimumHeight()));
}

// No strip under the window manager's title bar: no menu bar, and the root view starts at the
// window's top. F10 opens the application menu; Ctrl+, opens Settings without it.
TEST_F(BralvikAppScenes, NoMenuStripAndTheMenuOpensFromTheKeyboard) {
    EXPECT_EQ(window->property("menuBar").value<QObject*>(), nullptr);
    auto* root = window->findChild<QQuickItem*>("rootView");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->mapToScene(QPointF(0, 0)).y(), 0);
    // Key events reach shortcuts only in an active window, and a window has to be exposed before
    // it can become active. Both happen through the event loop, hence the waits.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, test::waitLimitMs));
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, test::waitLimitMs));
    QObject* menu = window->findChild<QObject*>("applicationMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->property("visible").toBool());
    QTest::keyClick(window, Qt::Key_F10);
    // Polled while events are processed, since the menu need not be visible by the time keyClick
    // returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu->property("visible").toBool(); }, test::waitLimitMs));
    // The menu has to be closed again before Ctrl+, is pressed, or the test would not show that
    // Settings opens without it.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, test::waitLimitMs));
    auto* settings = window->findChild<QQuickWindow*>("settingsWindow");
    ASSERT_NE(settings, nullptr);
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, test::waitLimitMs));
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return settings->isVisible(); }, test::waitLimitMs));
}

// "Check for Updates…" exists only while the updater runs.
TEST_F(BralvikAppScenes, ApplicationMenuAddsAboutAndCheckForUpdatesWhileUpdatesRun) {
    struct Case {
        bool isRunning;
        bool listsCheck;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        // Stands in for the updater with the properties and the function the scenes may use. It is
        // built from text because isRunning has to differ between the two passes.
        QQmlComponent fake(&engine);
        fake.setData(QByteArray("import QtQml\nQtObject { property bool isRunning: ") +
                         (c.isRunning ? "true" : "false") +
                         "; property bool hasOffer: false; property string offerVersion: \"\"; "
                         "property bool offerIsDownloaded: false; function checkForUpdates() {} }",
                     QUrl());
        std::unique_ptr<QObject> updater(fake.create());
        ASSERT_TRUE(updater) << fake.errorString().toStdString();
        window->setProperty("updater", QVariant::fromValue(updater.get()));
        QStringList texts;
        for (QObject* action : window->findChildren<QObject*>()) {
            const QString name = action->objectName();
            if (name.endsWith("Action"))
                texts << action->property("text").toString();
        }
        QObject* menu = window->findChild<QObject*>("applicationMenu");
        ASSERT_NE(menu, nullptr);
        QStringList inMenu;
        // The menu is asked for its items by index, because what counts is what it lists now, not
        // which actions exist somewhere in the window. An index without an item gives null and is
        // skipped.
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            if (item)
                inMenu << item->property("text").toString();
        }
        EXPECT_TRUE(inMenu.contains("About KELVARIN")) << inMenu.join(", ").toStdString();
        // The last character of the text is a single ellipsis and not three dots, so the literal
        // is decoded as UTF-8 before it is compared.
        EXPECT_EQ(inMenu.contains(QString::fromUtf8("Check for Updates…")), c.listsCheck)
            << inMenu.join(", ").toStdString();
        // Has to come before the end of the pass, where the unique_ptr deletes the object the
        // window's property still points to.
        window->setProperty("updater", QVariant());
    }
}

// A downloaded update asks before it relaunches; every way out of the question but "Relaunch" says
// later, and a later question opens the dialog again.
TEST_F(BralvikAppScenes, RelaunchIsAskedEachTimeAndAnsweredOnce) {
    // This fake plays the updater's half of the exchange: checkForUpdates raises
    // isAskingToRelaunch, and answerRelaunch notes the answer and lowers it again. Because the
    // flag falls after each answer, the next question is a new change that the dialog can react
    // to.
    QQmlComponent fake(&engine);
    fake.setData("import QtQml\nQtObject { property bool isRunning: true; property bool hasOffer: true; "
                 "property string offerVersion: \"2.1\"; property bool offerIsDownloaded: true; "
                 "property bool isAskingToRelaunch: false; property var answers: []; "
                 "function checkForUpdates() { isAskingToRelaunch = true } "
                 "function answerRelaunch(r) { answers = answers.concat([r]); isAskingToRelaunch = false } }",
                 QUrl());
    std::unique_ptr<QObject> updater(fake.create());
    ASSERT_TRUE(updater) << fake.errorString().toStdString();
    window->setProperty("updater", QVariant::fromValue(updater.get()));
    QObject* question = window->findChild<QObject*>("relaunchQuestion");
    ASSERT_NE(question, nullptr);
    EXPECT_FALSE(question->property("visible").toBool());
    const auto answers = [&] {
        QStringList given;
        for (const QVariant& a : updater->property("answers").toList())
            given << (a.toBool() ? "relaunch" : "later");
        return given;
    };
    // Returns whether the dialog is open as soon as the call returns, without a wait, so the
    // dialog has to follow the flag at once.
    const auto ask = [&] {
        QMetaObject::invokeMethod(updater.get(), "checkForUpdates");
        return question->property("visible").toBool();
    };

    ASSERT_TRUE(ask());
    EXPECT_EQ(question->property("title").toString(), "Relaunch to update to 2.1");
    QMetaObject::invokeMethod(question, "close"); // Escape or the window's close
    EXPECT_EQ(answers(), QStringList{"later"});
    ASSERT_TRUE(ask());
    // Emits the button's signal directly, so neither a mouse position nor an exposed dialog is
    // needed.
    QMetaObject::invokeMethod(question->findChild<QObject*>("laterButton"), "clicked");
    EXPECT_FALSE(question->property("visible").toBool());
    ASSERT_TRUE(ask());
    QMetaObject::invokeMethod(question->findChild<QObject*>("relaunchButton"), "clicked");
    // Three questions must give exactly three answers. Closing the dialog counts as "later", so a
    // relaunch that also reported its own closing would add a fourth entry.
    EXPECT_EQ(answers(), (QStringList{"later", "later", "relaunch"}));
    window->setProperty("updater", QVariant());
}

TEST_F(BralvikAppScenes, SettingsOpenedTwiceIsOneWindow) {
    // The Settings window is already among the main window's children before it is first opened,
    // just hidden. Opening therefore shows this one, and the count at the end stays 1.
    auto* settings = window->findChild<QQuickWindow*>("settingsWindow");
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->isVisible());
    QMetaObject::invokeMethod(window, "openSettings");
    QMetaObject::invokeMethod(window, "openSettings");
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(window->findChildren<QQuickWindow*>("settingsWindow").size(), 1);
}

// Settings opens over the main window, whole inside the free area of the screen with its frame, also
// when the main window stands low on it; opened again while it shows, it stays where it is.
TEST_F(BralvikAppScenes, SettingsOpensInsideTheScreensFreeArea) {
    auto* settings = window->findChild<QQuickWindow*>("settingsWindow");
    ASSERT_NE(settings, nullptr);
    ASSERT_NE(window->screen(), nullptr);
    const QRect available = window->screen()->availableGeometry();
    // Puts the top of the main window halfway down the free area, so that Settings, centred over
    // it, could reach below the lower edge unless it is moved up.
    window->setPosition(available.left() + 40, available.top() + available.height() / 2);
    QMetaObject::invokeMethod(window, "openSettings");
    ASSERT_TRUE(settings->isVisible());
    // Left, top, right and bottom: room for the window manager's frame, with the title bar at the
    // top. Together they make 8 pixels of width and 48 of height, the same amounts the opening
    // size leaves free.
    const QMargins frame(4, 44, 4, 4);
    const QPoint inside =
        WindowPlacement::centredWithin(available, window->geometry(), settings->size(), frame);
    EXPECT_EQ(settings->position(), inside);
    // The expected position comes from WindowPlacement itself, so these checks test the outcome on
    // their own, by the free area. Top and left must hold in any case; bottom and right are
    // checked only when the framed window fits, since a larger one has to stick out somewhere.
    const QRect framed = settings->geometry().marginsAdded(frame);
    EXPECT_GE(framed.top(), available.top());
    EXPECT_GE(framed.left(), available.left());
    if (framed.height() <= available.height())
        EXPECT_LE(framed.bottom(), available.bottom());
    if (framed.width() <= available.width())
        EXPECT_LE(framed.right(), available.right());

    // Shifted by 10 pixels each way, as a user might drag it. A second opening that placed the
    // window again would bring back the old position and fail the comparison.
    settings->setPosition(settings->position() + QPoint(10, 10));
    const QPoint moved = settings->position();
    QMetaObject::invokeMethod(window, "openSettings");
    EXPECT_EQ(settings->position(), moved);
    settings->close();
}

} // namespace
} // namespace kelvarin
