/*
 * Loads the shell frame from QML text and checks how it passes from onboarding to the main
 * content, asks the crash question, shows sections and answers the rail and its shortcuts. The
 * fixture loads the QML afresh for each test, so a test begins with onboarding at "boot",
 * "overview" selected and the crash question pending; one that needs the main content must first
 * bring the step to "done". Tests change the small QML objects around the frame and read the
 * effect from its items, or call an item and read what reached those objects. The Escape test
 * builds a window of its own instead.
 */
#include "Features/HUD/HUDPalette.h"
#include "Features/HUD/Theme.h"
#include "Features/Resources/ByteUnitsStore.h"
#include "Features/Resources/Texts.h"
#include "Features/ScanSessions/ScanSession.h"
#include "Features/ScanSessions/ScanSessions.h"
#include "Features/ScanSessions/VolumeMonitor.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"

#include <QQmlEngine>

#include <gtest/gtest.h>

#include <QFile>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

namespace kelvarin {
namespace {

// The frame over plain fixture models: a navigator, an onboarding flow and a crash reporter that
// asks its question; no sessions.
const QByteArray frameQml = R"(
import QtQuick
import Kelvarin.Shell
Item {
    width: 1280; height: 800
    property alias frame: frame
    property alias nav: nav
    property alias onboarding: onboarding
    property alias reporter: reporter
    QtObject { id: nav; property string selection: "overview"; property int writes: 0
        property var sections: ["overview","explorer","applications","leftovers","largeFiles","duplicates","cleanup","developer","recovery"]
        property string cleanupPage: "system"; property bool showsBackChip: false; property string tripOrigin: ""
        property string screen: ""; property string disk: "selected"; property bool showsSelectedSession: true
        readonly property bool scans: selection !== "recovery"; property bool drawsUnderToolbar: false
        onSelectionChanged: writes++
        function title(s) { return s === "largeFiles" ? "Large Files" : s } function back() { selection = "overview" } }
    QtObject { id: onboarding; property string step: "boot"; property string access: "locked"
        readonly property bool isDone: step === "done"
        function start() { step = "unlock" } function finish() { step = "done" } function requestAccess() { access = "waiting" }
        function recheckAccess() {} }
    QtObject { id: reporter; property bool question: true; property string answer: ""
        function answerSend() { answer += "send;"; question = false }
        function answerAlwaysSend() { answer += "always;"; question = false }
        function answerDontSend() { answer += "dontSend;"; question = false } }
    property alias rootView: root
    QtObject { id: root; property var navigator: nav; property var onboarding: onboarding; property var sessions: null; property bool isWide: true
        property var screenModel: null
        function sectionModel(section) { return screenModel } }
    ShellFrame { id: frame; anchors.fill: parent; rootView: root; crashReporter: reporter }
}
)";

// Two kinds of lookup meet here: child() and visible() search by name for items inside the frame,
// while prop() returns the objects that the QML text exposes as aliases on its root.
class ShellFrameView : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so the tests can use root
    // without checking it again.
    void SetUp() override {
        test::testApplication();
        loaded = test::loadQmlText(frameQml);
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        root = loaded.object.get();
    }
    QObject* child(const char* name) const { return test::findNamed(root, QString::fromLatin1(name)); }
    QObject* prop(const char* name) const { return root->property(name).value<QObject*>(); }
    // An item that does not exist counts as not visible, so a false result covers both a hidden
    // item and one that was never created. For an item that exists, a hidden parent also makes
    // this false.
    bool visible(const char* name) const { return child(name) && child(name)->property("visible").toBool(); }

    // Owns the QML objects and gathers the warnings of the whole test, those from loading
    // included; root only borrows from it.
    test::LoadedQml loaded;
    QObject* root = nullptr;
};

TEST_F(ShellFrameView, OnboardingThenMainContentWithoutWarnings) {
    EXPECT_TRUE(visible("onboardingView"));
    EXPECT_FALSE(visible("mainContent"));
    EXPECT_EQ(child("onboardingTitle")->property("text").toString(), "Map your disk");
    // No capacity yet: every readout shows "--".
    for (const char* readout : {"capacityReadout", "freeReadout", "unmappedReadout"})
        EXPECT_TRUE(child(readout)) << readout;
    // The call runs at once on this thread and moves the step to "unlock", so the title can be
    // read on the next line without running the event loop.
    QMetaObject::invokeMethod(prop("onboarding"), "start");
    EXPECT_EQ(child("onboardingTitle")->property("text").toString(), "4 zones locked");
    EXPECT_FALSE(visible("capacityRow"));
    QMetaObject::invokeMethod(prop("onboarding"), "finish");
    EXPECT_FALSE(visible("onboardingView"));
    EXPECT_TRUE(visible("mainContent"));
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// The first screen's "Unmapped" is the disk's used space as every other screen shows it: blocks
// the file system keeps for root are neither free nor used.
TEST_F(ShellFrameView, OnboardingUnmappedIsTheUsedFigure) {
    // Total less free is 937'000'000'000, of which 50'000'000'000 is reserved, leaving
    // 887'000'000'000 as used. The gap is wide enough to show in the formatted text, which the
    // last check of this test relies on.
    VolumeCapacity capacity;
    capacity.name = "Disk";
    capacity.total = 1'000'000'000'000;
    capacity.free = 63'000'000'000;
    capacity.reserved = 50'000'000'000;
    // Both lambdas hold the capacity by value, and the reader ignores the path it is given, so the
    // figures do not depend on the disk of the machine running the test.
    std::shared_ptr<ScanSession> session(test::makeSession("/", [capacity](ScanSession::Dependencies& deps) {
        deps.readCapacity = [capacity](const std::string&) { return std::optional(capacity); };
    }));
    // The session must already have its volume here, since without a capacity the readouts have no
    // figures to compare.
    ASSERT_TRUE(session->volume());
    // The monitor reports no mounted volumes, which leaves the session built above as the one
    // whose figures the frame shows.
    ScanSessions sessions(
        session, std::make_unique<VolumeMonitor>([] { return std::vector<MountedVolume>{}; }, false),
        ScopeCoverage{},
        [](const std::string& path) { return std::shared_ptr<ScanSession>(test::makeSession(path)); });
    prop("rootView")->setProperty("sessions", QVariant::fromValue(&sessions));
    const auto readout = [&](const char* name) { return child(name)->property("value").toString(); };
    QCoreApplication::processEvents();
    EXPECT_EQ(readout("capacityReadout"), ByteUnitsStore::shared().format(capacity.total));
    EXPECT_EQ(readout("freeReadout"), ByteUnitsStore::shared().format(capacity.free));
    EXPECT_EQ(readout("unmappedReadout"), ByteUnitsStore::shared().format(capacity.used()));
    // This is the sum that would count the reserved blocks as used; the readout must differ from
    // it.
    EXPECT_NE(readout("unmappedReadout"),
              ByteUnitsStore::shared().format(capacity.total - capacity.free - capacity.purgeable));
}

TEST_F(ShellFrameView, CrashQuestionNeverOverOnboarding) {
    // The reporter has had its question pending since loading, so the onboarding step alone holds
    // the dialog back; the next line changes nothing else.
    EXPECT_FALSE(visible("crashReportQuestion"));
    prop("onboarding")->setProperty("step", "done");
    EXPECT_TRUE(visible("crashReportQuestion"));
    QObject* question = child("crashReportQuestion");
    // A button answers once, even though the dialog then closes.
    QMetaObject::invokeMethod(question, "answer", Q_ARG(QVariant, QVariant("send")));
    // Closing an unanswered question counts as "dontSend". The reporter appends every answer it
    // gets, so a second one here would leave "send;dontSend;" instead of "send;".
    QMetaObject::invokeMethod(question, "close");
    EXPECT_EQ(prop("reporter")->property("answer").toString(), "send;");
}

TEST_F(ShellFrameView, ClosingTheQuestionAnswersDontSend) {
    prop("onboarding")->setProperty("step", "done");
    QMetaObject::invokeMethod(child("crashReportQuestion"), "close");
    EXPECT_EQ(prop("reporter")->property("answer").toString(), "dontSend;");
}

TEST_F(ShellFrameView, SectionTitleAndBackChipFollowTheNavigator) {
    prop("onboarding")->setProperty("step", "done");
    QObject* nav = prop("nav");
    nav->setProperty("selection", "largeFiles");
    QObject* gate = child("sectionGate");
    ASSERT_TRUE(gate);
    // The navigator's title() turns "largeFiles" into "Large Files", so this text shows that the
    // gate asks for the title and does not print the raw section name.
    EXPECT_EQ(gate->property("title").toString(), "Large Files");
    EXPECT_FALSE(visible("backChip"));
    nav->setProperty("showsBackChip", true);
    nav->setProperty("tripOrigin", "Largest folders");
    EXPECT_TRUE(visible("backChip"));
    EXPECT_EQ(child("backChip")->property("origin").toString(), "Largest folders");
    // "recovery" is the one section for which the navigator's scans is false: the gate goes away
    // while the frame around the section stays.
    nav->setProperty("selection", "recovery");
    EXPECT_FALSE(visible("sectionGate"));
    EXPECT_TRUE(visible("sectionFrame"));
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

TEST_F(ShellFrameView, RailItemsSelectAndTheSameSectionWritesNothing) {
    prop("onboarding")->setProperty("step", "done");
    QObject* nav = prop("nav");
    QObject* rail = child("navigationRail");
    ASSERT_TRUE(rail);
    QMetaObject::invokeMethod(rail, "select", Q_ARG(QVariant, QVariant("duplicates")));
    EXPECT_EQ(nav->property("selection").toString(), "duplicates");
    // The counter goes up in onSelectionChanged. It is read after the first select, so the move
    // from "overview" to "duplicates" is not held against the repeated one.
    const int writes = nav->property("writes").toInt();
    QMetaObject::invokeMethod(rail, "select", Q_ARG(QVariant, QVariant("duplicates")));
    EXPECT_EQ(nav->property("writes").toInt(), writes);
    ASSERT_TRUE(child("railItem_largeFiles"));
    // Settings has an item in the rail but is not among the navigator's sections, so it must not
    // appear selected.
    EXPECT_FALSE(child("railItem_settings")->property("isSelected").toBool());
}

// The rail's Ctrl+digit shortcuts choose sections only once the main content shows: during
// onboarding they would store a section the program then opens on.
TEST_F(ShellFrameView, RailShortcutsWaitForTheEndOfOnboarding) {
    QQuickWindow* window = loaded.window.get();
    ASSERT_TRUE(window);
    // Activation is asynchronous and shortcuts need an active window, so the keys are sent only
    // after the wait below succeeds.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, test::waitLimitMs));
    QObject* nav = prop("nav");
    prop("reporter")->setProperty("question", false); // its modal question would take the keys
    QTest::keyClick(window, Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(nav->property("selection").toString(), "overview");
    // Zero writes rules out a selection that was changed and then put back, which the check on the
    // value alone would miss.
    EXPECT_EQ(nav->property("writes").toInt(), 0);
    prop("onboarding")->setProperty("step", "done");
    // The digit is the place in the navigator's sections counted from one: overview, explorer,
    // applications, leftovers, largeFiles, so 5 gives "largeFiles".
    QTest::keyClick(window, Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(nav->property("selection").toString(), "largeFiles");
}

// A section that draws its own ground (the always-dark Overview) has it run on under the rail,
// with no band of the window's colour beside it.
TEST_F(ShellFrameView, TheSectionsGroundRunsUnderTheRail) {
    // The folder is deleted with this object, so it has to outlive the loading of the screen
    // written into it.
    QTemporaryDir folder;
    const QString screen = folder.filePath(QStringLiteral("DarkScreen.qml"));
    QFile file(screen);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("import QtQuick\nimport Kelvarin.HUD\n"
               "SectionScreen { required property var model; color: \"#0b1220\" }\n");
    // Closing flushes the text to disk before the frame reads the file.
    file.close();
    prop("onboarding")->setProperty("step", "done");
    // The screen declares model as required, and the frame gets it from sectionModel(). The screen
    // never reads it, so the navigator will do as the object; it is set before the screen's
    // address so that it is there when loading begins.
    prop("rootView")->setProperty("screenModel", QVariant::fromValue(prop("nav")));
    prop("nav")->setProperty("screen", QUrl::fromLocalFile(screen).toString());
    loaded.settle();
    QObject* ground = child("sectionGround");
    ASSERT_TRUE(ground);
    EXPECT_EQ(ground->property("color").value<QColor>(), QColor("#0b1220"));
    auto* rail = qobject_cast<QQuickItem*>(child("navigationRail"));
    auto* groundItem = qobject_cast<QQuickItem*>(ground);
    ASSERT_TRUE(rail && groundItem);
    // Both left edges are taken in scene coordinates because the items may have different parents.
    // A ground that began beside the rail would have the larger x.
    EXPECT_LE(groundItem->mapToScene({0, 0}).x(), rail->mapToScene({0, 0}).x());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// The program installs the Linux wording at start-up, before the window is made.
class ShellFrameInLinuxWording : public ShellFrameView {
protected:
    void SetUp() override {
        test::testApplication();
        Texts::installLinuxWording();
        ShellFrameView::SetUp();
    }
};

// The Linux wording reaches the views: the rail's tooltips name Ctrl, the first-run footer names
// this computer.
TEST_F(ShellFrameInLinuxWording, ShowsTheLinuxWording) {
    // Searched while onboarding still shows, since the footer belongs to the first run. Items
    // without a text property yield an empty string and do not match.
    const auto texts = test::itemsWhere(root, [](QQuickItem* item) {
        return item->property("text").toString() == QLatin1String("Stays on this computer");
    });
    EXPECT_EQ(texts.size(), 1u);
    prop("onboarding")->setProperty("step", "done");
    EXPECT_EQ(child("railItem_largeFiles")->property("tooltip").toString(), "Large Files (Ctrl+5)");
    EXPECT_EQ(child("railItem_settings")->property("tooltip").toString(), "Settings (Ctrl+,)");
}

// Escape in the focused search field reaches the field's claim through the window's dispatcher:
// the text is cleared and the field closes; the next Escape goes to the claim below.
TEST(SearchIslandView, EscapeClearsAndClosesTheFocusedField) {
    test::testApplication();
    auto loaded = test::loadQmlText(R"(
        import QtQuick
        import Kelvarin.HUD
        import Kelvarin.Shell
        Window {
            id: root
            width: 400; height: 100; visible: true
            property alias search: search
            property int gateEscapes: 0
            KeyDispatcher { window: root }
            KeyClaim { layer: KeyClaim.SectionGate; keys: KeyClaim.Escape; onEscapePressed: root.gateEscapes++ }
            SearchIsland { id: search }
        })");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    // The root of this QML is itself a Window, so the loaded object is cast to the window.
    auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
    ASSERT_TRUE(window);
    window->requestActivate();
    QObject* search = window->property("search").value<QObject*>();
    QMetaObject::invokeMethod(search, "open");
    search->setProperty("text", "node_modules");
    QCoreApplication::processEvents();
    // The field must hold the focus before Escape is sent, or the test would not exercise the
    // focused field's claim.
    ASSERT_TRUE(search->property("field").value<QObject*>()->property("activeFocus").toBool());
    // The event is delivered synchronously, so its effects can be checked as soon as the call
    // returns.
    const auto escape = [window] {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &event);
    };
    escape();
    EXPECT_EQ(search->property("text").toString(), "");
    EXPECT_FALSE(search->property("isOpen").toBool());
    // The gate's claim counts the Escapes that reach it: none while the open field takes the key,
    // then one after the field has closed.
    EXPECT_EQ(window->property("gateEscapes").toInt(), 0);
    escape();
    EXPECT_EQ(window->property("gateEscapes").toInt(), 1);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

} // namespace
} // namespace kelvarin
