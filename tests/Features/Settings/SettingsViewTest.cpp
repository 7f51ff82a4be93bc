/*
 * Loads the Settings view and the folder chooser from QML, drives them through a live
 * SettingsModel, and reads the result back from named objects and their properties. A test builds
 * the model over the fixture's settings file, unit store and optional history, opens a small
 * window around it, then sets properties, invokes signals or sends keys, and waits where work ends
 * later. The fixture's stores belong to one test, so a second model made in that test sees what
 * the first one stored. Tests that force a colour scheme change the one shared Theme and give it
 * back at their end. The chooser tests work Qt's own dialog, and one runs this same program again
 * as another user.
 */
#include "Features/HUD/Theme.h"
#include "Features/Resources/ByteUnitsStore.h"
#include "Features/Resources/UserDefaults.h"
#include "Features/Settings/AccessProbe.h"
#include "Features/Settings/SettingsModel.h"
#include "Features/Settings/SettingsStore.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Support/ScopedVariable.h"
#include "tests/Support/TempTree.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

// The result can be null when nothing has that name, so a caller that goes on to read properties
// checks it first or goes through text().
QObject* child(QObject* root, const QString& wanted) {
    return test::findNamed(root, wanted);
}

// Looks among visual items only. The list form lets a test write value(0), which gives null on an
// empty list where an index would be out of range.
QList<QObject*> children(QObject* root, const QString& wanted) {
    QList<QObject*> found;
    for (QQuickItem* item : test::itemsNamed(root, wanted))
        found << item;
    return found;
}

// Reads a property as text without a null check at the call. A missing object gives "<missing
// clearButton>" or the like, so the comparison fails with the name in its message; a property the
// object lacks reads as an empty string.
QString text(QObject* root, const char* name, const char* property = "text") {
    QObject* found = child(root, QString::fromLatin1(name));
    return found ? found->property(property).toString() : QStringLiteral("<missing %1>").arg(name);
}

// Size, minimum size and title are bound to the view and the model, so a test can read them off
// the window. The settingsModel property is required and has to be given at creation, while
// chooser and unreadFolders have defaults and can be set later. The window starts hidden, as QML
// windows do unless told otherwise.
const QByteArray windowText = R"(
import QtQuick
import QtQuick.Window
import Kelvarin.Settings
Window {
    id: window
    required property SettingsModel settingsModel
    property QtObject chooser: null
    property int unreadFolders: -1
    width: view.idealWidth
    height: view.idealHeight
    minimumWidth: view.minimumWidth
    minimumHeight: view.minimumHeight
    title: settingsModel.paneTitle
    SettingsView { id: view; objectName: "settingsView"; anchors.fill: parent; model: window.settingsModel; chooser: window.chooser; unreadFolders: window.unreadFolders }
}
)";

// A chooser that answers with the folders the test put in it.
const QByteArray chooserText = R"(
import QtQuick
QtObject {
    property var answer: []
    property int asked: 0
    signal chosen(var folders)
    function choose() { asked += 1; if (answer.length > 0) chosen(answer) }
}
)";

// GoogleTest makes a new fixture for each test, so settings, units and history start afresh.
// Models are locals of the test body and so are destroyed before the fixture members they work on.
class SettingsWindowView : public ::testing::Test {
protected:
    // Qt needs its application object before a window is made. Asking for it here lets a single
    // test run alone under a filter.
    void SetUp() override { test::testApplication(); }

    // Call it more than once in a test to imitate a restart: the models share the settings file
    // and unit store but no other state. The history lambda keeps a pointer to the fixture, so a
    // model must not outlive the test.
    std::unique_ptr<SettingsModel> makeModel() {
        // Queued work runs at once on the calling thread and is handed a callback that does
        // nothing, so no queue has to be drained.
        SettingsServices services{
            .enqueue = [](SettingsServices::Operation operation) { operation([] {}); },
            .openHistory = [this]() -> std::expected<std::shared_ptr<HistoryStore>, std::string> {
                // The member is read when the model asks, not when the model is made. Left null,
                // it becomes an error, which is how the failure test gets its failure.
                if (!history)
                    return std::unexpected(std::string("no history here"));
                return history;
            },
            .resetCrashReports = [] {},
        };
        // The units come from the fixture's own store, so a test can look at it after the model
        // has changed the choice.
        return std::make_unique<SettingsModel>(*defaultsFile.defaults, sizes, services);
    }

    // The window keeps a plain pointer to the model, so declare the model before the result of
    // this call; locals go in reverse order and the window is then destroyed first. The same holds
    // for a chooser passed in.
    test::LoadedQml open(SettingsModel& model, QObject* chooser = nullptr) {
        QVariantMap properties{{QStringLiteral("settingsModel"), QVariant::fromValue(&model)}};
        auto loaded = test::loadQmlText(windowText, properties);
        // A failed load leaves no object to set the property on; the caller's own assertion then
        // reports the warnings.
        if (chooser && loaded.object)
            loaded.object->setProperty("chooser", QVariant::fromValue(chooser));
        return loaded;
    }

    // The condition is tried again until it holds or 30 seconds pass. A fatal assertion returns
    // only from this helper, so after a timeout the test goes on with its next line, marked as
    // failed.
    void settle(const std::function<bool()>& done) {
        // A state that never settles fails the test instead of hanging the suite.
        ASSERT_TRUE(test::eventually(done, 30000)) << "the view never settled";
    }

    test::DefaultsFile defaultsFile;
    ByteUnitsStore sizes{ByteUnits::decimal};
    // Stays null unless a test opens a database. Set it before the model first asks for the
    // history.
    std::shared_ptr<HistoryStore> history;
};

// The second model has to learn the pane from the settings file: the first window is gone by then,
// and the two models share nothing but the stores.
TEST_F(SettingsWindowView, FirstOpeningShowsHistoryAndAStoredPaneReopens) {
    auto model = makeModel();
    {
        auto loaded = open(*model);
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        EXPECT_EQ(loaded.object->property("title").toString(), "History");
        EXPECT_NE(child(loaded.object.get(), "historyPane"), nullptr);
        EXPECT_EQ(children(loaded.object.get(), "heroTitle").value(0)->property("text").toString(),
                  "History");
        // The open view switches panes by itself, with no reload, and the new pane can be found on
        // the next line.
        model->setPaneName("developer");
        EXPECT_NE(child(loaded.object.get(), "developerPane"), nullptr);
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
    auto reopened = makeModel();
    auto loaded = open(*reopened);
    ASSERT_TRUE(loaded.object);
    EXPECT_EQ(loaded.object->property("title").toString(), "Developer");
    EXPECT_NE(child(loaded.object.get(), "developerPane"), nullptr);
}

// The ideal size of 840 by 620 is what a new window gets; 780 by 560 is the floor the view asks
// for.
TEST_F(SettingsWindowView, NeverBelowTheMinimumSize) {
    auto model = makeModel();
    auto loaded = open(*model);
    auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->width(), 840);
    EXPECT_EQ(window->height(), 620);
    EXPECT_EQ(window->minimumSize(), QSize(780, 560));
    // The window system holds the window at its minimum; there the sidebar keeps its bounds.
    window->show();
    window->resize(window->minimumSize());
    // The sidebar's width means something only after the resize has gone through the event loop
    // and the layout has run.
    loaded.settle();
    auto* sidebar = qobject_cast<QQuickItem*>(child(window, "sidebar"));
    ASSERT_NE(sidebar, nullptr);
    EXPECT_GE(sidebar->width(), 220);
    EXPECT_LE(sidebar->width(), 320);
}

// Starts on General, a pane the search will filter out, so that the move to History can be seen.
TEST_F(SettingsWindowView, SearchNarrowsTheListAndFollowsIt) {
    auto model = makeModel();
    model->setPane(SettingsPane::general);
    auto loaded = open(*model);
    ASSERT_TRUE(loaded.object);
    QObject* field = child(loaded.object.get(), "searchField");
    ASSERT_NE(field, nullptr);
    // One pane matches "trash" and it is not the selected one, so the selection moves to it, and
    // the window title with it.
    field->setProperty("text", "trash");
    EXPECT_EQ(model->pane(), SettingsPane::history);
    EXPECT_EQ(loaded.object->property("title").toString(), "History");
    EXPECT_EQ(child(loaded.object.get(), "paneList")->property("count").toInt(), 1);
    // With no match there is nothing to move to: the list is empty but the model keeps History, so
    // a pane stays on show.
    field->setProperty("text", "zzz");
    EXPECT_EQ(child(loaded.object.get(), "paneList")->property("count").toInt(), 0);
    EXPECT_EQ(model->pane(), SettingsPane::history);
    // Clearing the search brings back all five panes and does not return to General, where the
    // test began.
    field->setProperty("text", "");
    EXPECT_EQ(child(loaded.object.get(), "paneList")->property("count").toInt(), 5);
    EXPECT_EQ(model->pane(), SettingsPane::history);
}

// An opened but empty database is a success with zeros, not a failure, and the pane has to tell
// the two apart.
TEST_F(SettingsWindowView, HistoryPaneFromPlaceholdersToAZeroSummary) {
    test::TempTree databases;
    auto opened = HistoryStore::open(databases.path("history.sqlite"));
    ASSERT_TRUE(opened.has_value());
    // Ownership passes to the fixture, and the service hands the model shared pointers to this
    // same store. It has to happen before the window opens, since opening starts a refresh.
    history = std::shared_ptr<HistoryStore>(std::move(*opened));
    auto model = makeModel();
    auto loaded = open(*model);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    QObject* root = loaded.object.get();
    // The refresh is on its way: the clear button waits for it.
    EXPECT_FALSE(child(root, "clearButton")->property("enabled").toBool());
    // Waits for either outcome, so that a failed read ends the wait at once and shows up in the
    // checks below instead of as a timeout.
    settle([&] { return model->hasSummary() || model->hasFailure(); });
    EXPECT_EQ(text(root, "cleanupsValue"), "0");
    EXPECT_EQ(text(root, "oldestValue"), "None yet");
    // The expected text comes from the same formatter the fixture gives the model, so the test
    // does not fix how zero bytes are worded.
    EXPECT_EQ(text(root, "restorableValue"), sizes.format(0));
    // Still disabled, now for another reason: the summary has arrived and there is nothing to
    // clear.
    EXPECT_FALSE(child(root, "clearButton")->property("enabled").toBool());
    EXPECT_FALSE(child(root, "failureLabel")->property("visible").toBool());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// The window is made hidden at launch, long before it shows: what the history holds by then is
// what the pane shows.
TEST_F(SettingsWindowView, HistoryPaneReadsTheHistoryAgainWhenTheWindowShows) {
    test::TempTree databases;
    auto opened = HistoryStore::open(databases.path("history.sqlite"));
    ASSERT_TRUE(opened.has_value());
    history = std::shared_ptr<HistoryStore>(std::move(*opened));
    auto model = makeModel();
    auto loaded = open(*model);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
    ASSERT_NE(window, nullptr);
    // The point of the test rests on this: the first read has to happen while the window is
    // hidden.
    ASSERT_FALSE(window->isVisible());
    // Lets the first read finish before anything is added. Otherwise that read could pick up the
    // new session itself, and the test would pass without a second one.
    settle([&] { return model->hasSummary() || model->hasFailure(); });
    ASSERT_EQ(text(window, "cleanupsValue"), "0");

    // The session begins 60 seconds before this moment and ends 30 seconds before it, so the whole
    // record lies in the past for the model's clock.
    const double now = 800'000'000; // seconds since 2001
    // The model takes the same fixed moment as its present, so the result does not depend on the
    // machine's clock.
    model->setClock([now] { return now; });
    // The record is built in the order its ids allow: the item needs the session's id, the outcome
    // needs the id of the added item, and the session is finished last.
    const auto session = history->beginSession("review", now - 60);
    ASSERT_TRUE(session.has_value());
    NewHistoryItem item;
    item.id = Uuid::random();
    item.originalPath = "/home/u/big.iso";
    item.identity = FileIdentity{"VOLUME", 1, 10, 0};
    item.action = "moveToTrash";
    item.allocatedSize = 4'000;
    const auto added = history->addItem(item, session->id, now - 60);
    ASSERT_TRUE(added.has_value());
    ASSERT_TRUE(history->recordOutcome(ItemOutcome::trashed("/t/big.iso"), added->id, now - 60).has_value());
    ASSERT_TRUE(history->finishSession(session->id, now - 30, false).has_value());

    // The test asks for no refresh; showing the window is the only step between the old "0" and
    // the new "1".
    window->show();
    // Waits on the label and not on hasSummary(), which the first read may already have left true.
    settle([&] { return text(window, "cleanupsValue") != "0"; });
    EXPECT_EQ(text(window, "cleanupsValue"), "1");
    EXPECT_NE(text(window, "oldestValue"), "None yet");
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// The fixture's history is left null, so the service answers with an error and the model reports a
// failure.
TEST_F(SettingsWindowView, HistoryPaneShowsAFailureUnderTheClearButton) {
    auto model = makeModel();
    auto loaded = open(*model);
    ASSERT_TRUE(loaded.object);
    settle([&] { return model->hasFailure(); });
    auto* label = child(loaded.object.get(), "failureLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->property("visible").toBool());
}

TEST_F(SettingsWindowView, RetentionPickerShowsForeverForMinusOne) {
    // Written straight into the settings file before the model is made, as a value left by an
    // earlier run would be.
    defaultsFile.defaults->setValue(SettingsKeys::retentionDays, -1);
    auto model = makeModel();
    auto loaded = open(*model);
    ASSERT_TRUE(loaded.object);
    EXPECT_EQ(text(loaded.object.get(), "retentionPicker", "currentText"), "Forever");
}

// The picker has five fixed lengths. A stored length outside them joins as a sixth, so that the
// picker can show what is in force.
TEST_F(SettingsWindowView, DeveloperPaneOffersAStoredLengthAsASixthChoice) {
    auto model = makeModel();
    // Goes through the store because 45 is not one of the lengths the picker offers by itself.
    model->store().setInactiveDays(45);
    model->setPane(SettingsPane::developer);
    auto loaded = open(*model);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    QObject* picker = child(loaded.object.get(), "inactivityPicker");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->property("count").toInt(), 6);
    EXPECT_EQ(picker->property("currentText").toString(), "45 days");
    // 90 is one of the fixed five, so the extra entry has no more use and the count drops from 6
    // to 5 in the open picker.
    model->chooseInactiveDays(90);
    EXPECT_EQ(picker->property("count").toInt(), 5);
    EXPECT_EQ(picker->property("currentText").toString(), "90 days");
    // No folder has been added in this test, so the pane shows its notice for an empty list.
    EXPECT_TRUE(child(loaded.object.get(), "noFolders")->property("visible").toBool());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// What is stored is the folder the link leads to, not the link the person picked. The second half
// picks a folder that does not exist and checks that the stored list stays as it was.
TEST_F(SettingsWindowView, ScanningPaneStoresTheTargetOfAChosenLink) {
    test::TempTree tree;
    tree.folder("real/target");
    std::filesystem::create_directory_symlink(tree.path("real/target"), tree.path("link"));
    auto model = makeModel();
    model->setPane(SettingsPane::scanning);
    // Made before the window and so destroyed after it, since the window only points to it.
    auto chooser = test::loadQmlText(chooserText);
    ASSERT_TRUE(chooser.object);
    // Set before the click, because this chooser answers from inside choose(); with an empty
    // answer it would emit nothing.
    chooser.object->setProperty("answer", QVariant::fromValue(QList<QUrl>{QUrl::fromLocalFile(
                                              QString::fromStdString(tree.path("link").string()))}));
    auto loaded = open(*model, chooser.object.get());
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    QObject* add = children(loaded.object.get(), "addFolder").value(0);
    ASSERT_NE(add, nullptr);
    // Invoking the signal by name stands for a press and needs no pointer position, so it works
    // before the window is shown.
    QMetaObject::invokeMethod(add, "clicked");
    qobject_cast<QQuickWindow*>(loaded.object.get())->show();
    // The check of the folders can go on after the click has returned; the store is read only once
    // it has ended.
    ASSERT_TRUE(test::eventually([&] { return !model->isCheckingFolders(); }));
    loaded.settle();
    // Shows that the click went to the chooser passed in, and that it was asked once.
    EXPECT_EQ(chooser.object->property("asked").toInt(), 1);
    // Made canonical because the temporary directory may itself lie behind a link, in which case
    // the plain path would not match the stored one.
    const std::string target = std::filesystem::canonical(tree.path("real/target")).string();
    EXPECT_EQ(model->store().ignoredFolders().paths, std::vector<std::string>{target});
    EXPECT_EQ(children(loaded.object.get(), "folderRow").size(), 1);
    EXPECT_EQ(text(loaded.object.get(), "launchDiskLabel", "detail"), "The disk your Mac starts from.");
    EXPECT_FALSE(child(loaded.object.get(), "folderRefusal")->property("visible").toBool());

    // A folder that is not there is left out, and the list says so under its rows.
    const QUrl gone = QUrl::fromLocalFile(QString::fromStdString(tree.path("gone").string()));
    // The same button and window are used again, so the refusal has to appear in a pane that
    // already shows a folder.
    chooser.object->setProperty("answer", QVariant::fromValue(QList<QUrl>{gone}));
    QMetaObject::invokeMethod(add, "clicked");
    ASSERT_TRUE(test::eventually([&] { return !model->isCheckingFolders(); }));
    loaded.settle();
    EXPECT_EQ(model->store().ignoredFolders().paths, std::vector<std::string>{target});
    QObject* refusal = child(loaded.object.get(), "folderRefusal");
    EXPECT_TRUE(refusal->property("visible").toBool());
    EXPECT_EQ(refusal->property("text").toString(), model->ignoredFolderRefusal());
    // The message has to name the folder that was left out, by its path.
    EXPECT_TRUE(refusal->property("text").toString().contains(gone.toLocalFile()));
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// "Add Folder…" opens its dialog in the home, as every other chooser of the program does, not in
// the folder the program was started from.
TEST_F(SettingsWindowView, AddFolderOpensInTheHome) {
    test::TempTree tree;
    // The home gets a subfolder, so the dialog has something to list there, and opening inside
    // Projects would be told apart from opening in the home.
    const std::string home = tree.folder("home/Projects").parent_path().string();
    // Set before a window is opened, and in force until the end of the test.
    const ScopedVariable named("HOME", home.c_str());
    const QUrl homeURL = QUrl::fromLocalFile(QString::fromStdString(home));
    auto model = makeModel();
    // Both panes have an "Add Folder…" button. Each round opens a new window, so nothing carries
    // over from the dialog before it.
    for (const SettingsPane pane : {SettingsPane::scanning, SettingsPane::developer}) {
        SCOPED_TRACE(static_cast<int>(pane));
        model->setPane(pane);
        // With no chooser passed, the view falls back on its own, the one found by name below.
        auto loaded = open(*model);
        ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
        QObject* chooser = child(loaded.object.get(), "defaultFolderChooser");
        ASSERT_NE(chooser, nullptr);
        QMetaObject::invokeMethod(child(loaded.object.get(), "addFolder"), "clicked");
        // The dialog does not have to be open when the click returns, so its folder is read only
        // after isOpen turns true.
        ASSERT_TRUE(QTest::qWaitFor([&] { return chooser->property("isOpen").toBool(); }, test::waitLimitMs));
        auto* dialog = chooser->property("dialog").value<QObject*>();
        EXPECT_EQ(dialog->property("currentFolder").toUrl(), homeURL);
        // Closes the dialog without an answer before this round's window is destroyed.
        QMetaObject::invokeMethod(dialog, "reject");
        EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
    }
}

TEST_F(SettingsWindowView, AccessPaneAnswersAndRechecksOnActivation) {
    auto model = makeModel();
    model->setPane(SettingsPane::access);
    auto loaded = open(*model);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    QObject* root = loaded.object.get();
    // On Linux the probe answers granted and there is no page to open.
    EXPECT_EQ(text(root, "accessWord"), "On");
    EXPECT_FALSE(child(root, "accessButton")->property("visible").toBool());
    EXPECT_FALSE(child(root, "protectedPlaces")->property("visible").toBool());

    // Taken from the pane itself, so that the changed answer reaches the very probe the pane
    // shows.
    auto* probe = qobject_cast<AccessProbe*>(child(root, "accessPane")->property("probe").value<QObject*>());
    ASSERT_NE(probe, nullptr);
    // Replaces only the answer about reading; with no settings page given, the button has to stay
    // hidden even when access is off.
    probe->setAccess(FullDiskAccess{.canRead = [] { return false; }});
    // Emitted by hand to imitate coming back to the program after a change in the system's
    // settings. The pane asks the probe again on this signal, so the word changes with no reload.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(text(root, "accessWord"), "Off");
    EXPECT_FALSE(child(root, "accessButton")->property("visible").toBool());
    EXPECT_EQ(text(root, "accessLabel", "detail"),
              "Lets the scan read Mail, Messages and other protected folders.");
    EXPECT_TRUE(child(root, "protectedPlaces")->property("visible").toBool());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// The access row says every folder can be scanned only when the last scan of the startup disk read
// every folder; after a scan that could not read some it says how many, and why, with no button,
// and its status is no green "On" beside that count.
TEST_F(SettingsWindowView, AccessPaneSaysEveryFolderOnlyWhenTheScanReadThemAll) {
    auto model = makeModel();
    model->setPane(SettingsPane::access);
    auto loaded = open(*model);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    QObject* root = loaded.object.get();
    const QString why =
        "They belong to other users or to the system. Scans run with your own rights, so what "
        "is in them is not counted.";
    // The expected colours are taken from the palette in force, so the test holds in whichever
    // scheme is active.
    const HUDPalette& colours = *Theme::instance().palette();
    // One count of unread folders and what the row makes of it: the detail text, whether the
    // section's footer gives the reason, the status word, and whether the dot has the success or
    // the warning colour.
    struct Case {
        int unread;
        const char* detail;
        bool explains;
        const char* word;
        bool green;
    };
    // -1 means no count is known, so the detail is empty and nothing is claimed. 137 and 1 check
    // plural and singular. 0 comes after them in the same window, so the footer, the word and the
    // dot also have to go back from their limited state.
    for (const Case c :
         {Case{-1, "", false, "On", true}, Case{137, "137 folders could not be read", true, "Limited", false},
          Case{1, "1 folder could not be read", true, "Limited", false},
          Case{0, "Every folder can be scanned.", false, "On", true}}) {
        SCOPED_TRACE(c.unread);
        // The property is changed on the open window; its bindings are evaluated during the call,
        // so the texts can be read at once.
        loaded.object->setProperty("unreadFolders", c.unread);
        EXPECT_EQ(text(root, "accessLabel", "detail"), c.detail);
        EXPECT_EQ(text(root, "accessSection", "footer"), c.explains ? why : QString());
        EXPECT_FALSE(child(root, "accessButton")->property("visible").toBool());
        EXPECT_EQ(text(root, "accessWord"), c.word);
        QObject* dot = child(root, "accessDot");
        ASSERT_TRUE(dot);
        EXPECT_EQ(dot->property("color").value<QColor>(),
                  c.green ? colours.success()->step9() : colours.warning()->step9());
    }
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

TEST_F(SettingsWindowView, GeneralPaneSizesAndReset) {
    auto model = makeModel();
    model->setPane(SettingsPane::general);
    auto loaded = open(*model);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    QObject* root = loaded.object.get();
    EXPECT_EQ(text(root, "sizesLabel", "detail"), "1 GB is 1,000 MB.");
    // True picks binary units. The choice is checked in two places: as the stored word "binary"
    // and in the label, which goes from 1,000 to 1,024.
    model->chooseUnits(true);
    EXPECT_EQ(UserDefaults::string(*defaultsFile.defaults, SettingsKeys::sizeUnits), "binary");
    EXPECT_EQ(text(root, "sizesLabel", "detail"), "1 GiB is 1,024 MiB.");
    // Only the start is compared, so a new version number does not break the test.
    EXPECT_TRUE(children(root, "heroDetail").value(0)->property("text").toString().startsWith("Version "));
    // A reset also forgets the chosen pane, so the open window goes from General back to History,
    // the pane of a first opening.
    model->resetSettings();
    EXPECT_EQ(loaded.object->property("title").toString(), "History");
    EXPECT_EQ(sizes.value(), ByteUnits::decimal);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// The reset confirmation opens every time the button is pressed, not only the first time of a
// pane visit: closing it leaves the pane's binding in place.
TEST_F(SettingsWindowView, AConfirmationOpensAgainAfterItWasClosed) {
    auto model = makeModel();
    model->setPane(SettingsPane::general);
    auto loaded = open(*model);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    QObject* button = child(loaded.object.get(), "resetButton");
    QObject* alert = child(loaded.object.get(), "resetAlert");
    ASSERT_TRUE(button && alert);
    // The first round proves little; the second and third show that closing the alert did not cut
    // the link that opens it.
    for (int time = 1; time <= 3; ++time) {
        SCOPED_TRACE(time);
        QMetaObject::invokeMethod(button, "clicked");
        loaded.settle();
        // A Qt popup counts as opened only when its opening transition has ended but is visible
        // from the start, so either is accepted.
        EXPECT_TRUE(alert->property("opened").toBool() || alert->property("visible").toBool());
        QMetaObject::invokeMethod(alert, "close");
        // Closing may take a transition too. Waiting for it makes the next round start from a
        // closed alert.
        settle([&] { return !alert->property("visible").toBool(); });
    }
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// Escape and Ctrl+W close the window, as other windows of the desktop close; an open confirmation
// takes Escape first and leaves the window standing.
TEST_F(SettingsWindowView, EscapeAndCtrlWCloseTheWindowAfterAnOpenConfirmation) {
    auto model = makeModel();
    model->setPane(SettingsPane::general);
    auto loaded = open(*model);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
    ASSERT_NE(window, nullptr);
    // Asks for activation before each key, since shortcuts and focus depend on the active window,
    // and lets the events run before the caller looks at the result.
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers = {}) {
        window->requestActivate();
        QTest::keyClick(window, Qt::Key(key), modifiers);
        loaded.settle();
    };
    window->show();
    loaded.settle();
    QObject* alert = child(window, "resetAlert");
    ASSERT_NE(alert, nullptr);
    QMetaObject::invokeMethod(child(window, "resetButton"), "clicked");
    loaded.settle();
    // Without an alert on show, the first Escape below would test the wrong thing, so the test
    // stops here if it is missing.
    ASSERT_TRUE(alert->property("visible").toBool());
    press(Qt::Key_Escape);
    // The alert may take a transition to go, so its end is waited for; the second Escape must find
    // it closed.
    settle([&] { return !alert->property("visible").toBool(); });
    EXPECT_TRUE(window->isVisible());
    press(Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    // Closing only hides the window, the object lives on, so the same one can be shown again for
    // Ctrl+W.
    window->show();
    loaded.settle();
    press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// A combo box is as wide as its longest choice, so no choice is cut.
TEST_F(SettingsWindowView, PickersShowTheirLongestChoiceWhole) {
    auto model = makeModel();
    model->setPane(SettingsPane::general);
    auto loaded = open(*model);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    auto* picker = qobject_cast<QQuickItem*>(child(loaded.object.get(), "sizesPicker"));
    ASSERT_TRUE(picker);
    // The content item is the part that draws the text, so measuring it leaves out the arrow and
    // the padding, which would make a box that is too narrow look wide enough.
    auto* content = picker->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(content);
    // Uses the font the control really draws with; another font would give other widths.
    QFontMetricsF metrics(content->property("font").value<QFont>());
    // Half a pixel of slack allows for rounding: a choice 80.4 wide fits content 80 wide, one 80.6
    // wide does not.
    for (const QString& choice : picker->property("model").toStringList())
        EXPECT_GE(content->width() + 0.5, metrics.horizontalAdvance(choice)) << choice.toStdString();
}

// In the dark scheme the controls draw with the kit's dark colours, and they follow a change of
// scheme while the window is open.
TEST_F(SettingsWindowView, ControlsTakeTheKitColoursOfTheScheme) {
    auto model = makeModel();
    model->setPane(SettingsPane::general);
    // Forced before the window opens, so the first check covers a control created in the dark
    // scheme and the second one that changes while open.
    Theme::instance().forceScheme(ColorScheme::dark);
    auto loaded = open(*model);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    QObject* picker = child(loaded.object.get(), "sizesPicker");
    ASSERT_TRUE(picker);
    // Goes through the palette again at each call, so it gives the present colour and not one kept
    // from before the change.
    const auto buttonColour = [&] {
        return picker->property("palette").value<QObject*>()->property("button").value<QColor>();
    };
    EXPECT_EQ(buttonColour(), Theme::instance().darkPalette()->neutral()->step4());
    Theme::instance().forceScheme(ColorScheme::light);
    EXPECT_EQ(buttonColour(), Theme::instance().lightPalette()->neutral()->step4());
    // Takes the forced scheme off again. The Theme is shared by the whole program, so leaving it
    // forced would reach into later tests.
    Theme::instance().forceScheme(std::nullopt);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// The status tile of the Updates section is read out with its own label.
TEST_F(SettingsWindowView, UpdateStatusTilesHaveTheirLabels) {
    auto model = makeModel();
    model->setPane(SettingsPane::general);
    // A plain QML object with the properties the Updates section reads. It can be changed from the
    // test, so no real check for updates takes place.
    auto updater = test::loadQmlText(R"(
        import QtQuick
        QtObject {
            property bool isRunning: true
            property bool hasOffer: false
            property bool offerIsDownloaded: false
            property string offerVersion: "2.1"
            property string downloadingVersion: ""
            property string activity: "failed"
            property bool checksAutomatically: true
            property bool downloadsAutomatically: false
            property date lastCheck
            function checkForUpdates() {}
        })");
    ASSERT_TRUE(updater.object) << updater.warningText().toStdString();
    auto loaded = open(*model);
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    // Set on the view itself, because the window text passes on the model, the chooser and the
    // folder count but has no updater property.
    child(loaded.object.get(), "settingsView")
        ->setProperty("updater", QVariant::fromValue(updater.object.get()));
    loaded.settle();
    QObject* row = child(loaded.object.get(), "statusRow");
    ASSERT_TRUE(row);
    // Asks Qt's accessibility layer, which is what a screen reader would get, and not the tile's
    // own properties. A missing tile gives "<no tile>", which matches none of the labels.
    const auto tileLabel = [&] {
        QObject* tile = test::findNamed(row, "rowTile");
        QAccessibleInterface* spoken = tile ? QAccessible::queryAccessibleInterface(tile) : nullptr;
        return spoken ? spoken->text(QAccessible::Name) : QStringLiteral("<no tile>");
    };
    struct Case {
        const char* activity;
        bool offer;
        QString label;
    };
    // "idle" comes twice, with and without an offer, so the offer alone decides between "Update
    // ready" and "Up to date".
    for (const Case& c : {Case{"failed", false, "Could not check"}, Case{"idle", true, "Update ready"},
                          Case{"idle", false, "Up to date"}}) {
        SCOPED_TRACE(c.activity);
        updater.object->setProperty("activity", c.activity);
        updater.object->setProperty("hasOffer", c.offer);
        EXPECT_EQ(tileLabel(), c.label);
    }
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// Ten windows in all: five panes in two schemes, each loaded anew, so a warning is reported with
// the pane that caused it.
TEST_F(SettingsWindowView, EveryPaneLoadsWithoutWarningsInBothSchemes) {
    auto model = makeModel();
    for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        // Forced before the panes load, so that their colours are worked out for this scheme from
        // the start.
        Theme::instance().forceScheme(scheme);
        for (const char* pane : {"general", "scanning", "history", "access", "developer"}) {
            SCOPED_TRACE(pane);
            model->setPaneName(pane);
            auto loaded = open(*model);
            ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
            EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
        }
    }
    Theme::instance().forceScheme(std::nullopt);
}

// Whether Qt's own dialog in `window` has listed `folder` whole (it lists on a thread of its own)
// and made its first row current, which selects that row's folder. A dialog closed before may
// still be there until it is deleted: only one that shows counts.
bool listsWhole(QObject* window, const std::filesystem::path& folder) {
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(folder.string()));
    // The truth comes from the disk: only folders count, and a row for anything else is left out
    // when the rows are compared.
    std::set<QUrl> children;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_directory())
            children.insert(QUrl::fromLocalFile(QString::fromStdString(entry.path().string())));
    // For a folder holding alpha and beta this is 2, so two visible rows, a view count of 2 and
    // current row 0 are needed. For an empty folder it is 0, with no rows and current row -1.
    const int folders = int(children.size());
    // Each row made, as a person sees and clicks it.
    const std::vector<QQuickItem*> rows = test::itemsWhere(window, [&](QQuickItem* i) {
        return i->objectName().startsWith(QLatin1String("folderDialogDelegate")) && i->isVisible() &&
               children.contains(i->property("file").toUrl());
    });
    // Too few rows means the listing is still going on, too many that rows of two dialogs show at
    // once; either way the caller asks again.
    if (int(rows.size()) != folders)
        return false;
    const std::vector<QQuickItem*> views = test::itemsWhere(window, [&](QQuickItem* i) {
        if (i->objectName() != QLatin1String("folderDialogListView") || !i->isVisible())
            return false;
        // The model's folder is compared as well as its count, so a list still showing another
        // folder with the same number of entries does not pass.
        const auto* model = i->property("model").value<QObject*>();
        return model != nullptr && model->property("folder").toUrl() == url &&
               model->property("count").toInt() == folders;
    });
    // The current row is part of the condition because the dialog sets it by itself; accepting
    // before that would miss the very state in which its highlight could be taken for a choice.
    return std::ranges::any_of(views, [&](QQuickItem* view) {
        return view->property("count").toInt() == folders &&
               view->property("currentIndex").toInt() == (folders > 0 ? 0 : -1);
    });
}

// The chooser the panes and Recovery's put back use, over the toolkit's dialog (offscreen it is
// Qt's own, which selects the first folder it lists): accepting at once, as a person does who
// wants the folder the dialog opened on, chooses that folder, each time it opens.
TEST_F(SettingsWindowView, TheFolderChooserAcceptedAtOnceChoosesItsStartFolder) {
    test::TempTree tree;
    // Three kinds of start: a folder with two subfolders, one with a single subfolder, and an
    // empty one where the dialog has nothing to highlight.
    tree.folder("first/alpha");
    tree.folder("first/beta");
    tree.folder("second/gamma");
    tree.folder("empty");
    auto loaded = test::loadQmlText(R"(
import QtQuick
import Kelvarin.Settings
FolderChooser {
    property var answer: []
    onChosen: folders => answer = folders
}
)");
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    QObject* chooser = loaded.object.get();
    // "first" returns at the end, so the chooser also has to go back to a folder it opened before,
    // and from an empty one to one with a highlight.
    for (const char* start : {"first", "second", "empty", "first"}) {
        SCOPED_TRACE(start);
        const QString startFolder =
            QUrl::fromLocalFile(QString::fromStdString(tree.path(start).string())).toString();
        // Emptied each round, or the wait for an answer below would be met by the one from the
        // round before.
        chooser->setProperty("answer", QVariantList{});
        chooser->setProperty("startFolder", QUrl(startFolder));
        QMetaObject::invokeMethod(chooser, "choose");
        ASSERT_TRUE(QTest::qWaitFor([&] { return chooser->property("isOpen").toBool(); }, test::waitLimitMs));
        // Being open is not enough: the listing and the highlight come later, and accepting is
        // worth testing only when both are there.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return listsWhole(loaded.window.get(), tree.path(start)); }, 30000));
        auto* dialog = chooser->property("dialog").value<QObject*>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->property("currentFolder").toUrl().toString(), startFolder);
        // In "first" the dialog has alpha highlighted at this moment, yet the answer has to be
        // "first" and not "first/alpha".
        QMetaObject::invokeMethod(dialog, "accept");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !chooser->property("answer").toList().isEmpty(); },
                                    test::waitLimitMs));
        const QVariantList answer = chooser->property("answer").toList();
        ASSERT_EQ(answer.size(), 1);
        EXPECT_EQ(answer.front().toUrl().toString(), startFolder);
    }
    // A folder the person selects inside it is still the one chosen.
    const QUrl beta = QUrl::fromLocalFile(QString::fromStdString(tree.path("first/beta").string()));
    // The start folder is still "first" from the last round, so beta lies inside the folder shown.
    chooser->setProperty("answer", QVariantList{});
    QMetaObject::invokeMethod(chooser, "choose");
    ASSERT_TRUE(QTest::qWaitFor([&] { return chooser->property("isOpen").toBool(); }, test::waitLimitMs));
    auto* dialog = chooser->property("dialog").value<QObject*>();
    // Sets the dialog's selection directly, which has to count as the person's choice in place of
    // the start folder.
    dialog->setProperty("selectedFolder", beta);
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !chooser->property("answer").toList().isEmpty(); }, test::waitLimitMs));
    EXPECT_EQ(chooser->property("answer").toList().value(0).toUrl(), beta);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

// The chooser over Qt's own dialog, opened on `start`, with its answers kept in `answer` and its
// cancels counted.
struct OpenedChooser {
    // Declared before the chooser pointer, which is read from it; members are initialised in the
    // order they are declared.
    test::LoadedQml loaded = test::loadQmlText(R"(
import QtQuick
import Kelvarin.Settings
FolderChooser {
    property var answer: []
    property int cancels: 0
    onChosen: folders => answer = folders
    onCancelled: cancels += 1
}
)");
    // Null when the QML did not load. Check it before calling any method here, since they use it
    // unchecked.
    QObject* chooser = loaded.object.get();

    // Returns true only when the dialog is open and has listed the folder with its highlight set.
    // The earlier answer is left alone, so a caller that opens twice clears it first.
    bool open(const std::filesystem::path& start) {
        chooser->setProperty("startFolder", QUrl::fromLocalFile(QString::fromStdString(start.string())));
        QMetaObject::invokeMethod(chooser, "choose");
        if (!QTest::qWaitFor([&] { return chooser->property("isOpen").toBool(); }, test::waitLimitMs))
            return false;
        return QTest::qWaitFor([&] { return listsWhole(loaded.window.get(), start); }, 30000);
    }
    // Asked for at each call and not kept, since an earlier dialog may be closed and deleted
    // between two openings.
    QObject* dialog() const { return chooser->property("dialog").value<QObject*>(); }
    // The row of Qt's own dialog that shows `folder`.
    QQuickItem* row(const std::filesystem::path& folder) const {
        // Rows are matched by the folder they show, not by position, so the sort order does not
        // matter. Null means there is no such row; call open() first, or the rows may not be there
        // yet.
        const QUrl url = QUrl::fromLocalFile(QString::fromStdString(folder.string()));
        for (QQuickItem* item : test::itemsWhere(loaded.window.get(), [](QQuickItem* i) {
                 return i->objectName().startsWith(QLatin1String("folderDialogDelegate"));
             }))
            if (item->property("file").toUrl() == url)
                return item;
        return nullptr;
    }
    // Sends a real press and release through the window at the middle of the row, mapped to scene
    // coordinates, so the dialog sees what it would see from a person.
    void click(QQuickItem* item) const {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(loaded.window.get(), Qt::LeftButton, {}, centre.toPoint());
    }
    // An empty URL until a folder is chosen, which is what the tests wait on.
    QUrl answer() const { return chooser->property("answer").toList().value(0).toUrl(); }
};

// Qt's own dialog highlights the first folder it lists by itself: a person who picks that very folder
// chooses it, not the folder around it; one who picks nothing chooses the folder shown.
TEST_F(SettingsWindowView, TheFolderChooserChoosesTheFolderPickedEvenTheOneTheDialogHighlighted) {
    test::TempTree tree;
    tree.folder("first/alpha");
    tree.folder("first/beta");
    OpenedChooser opened;
    ASSERT_TRUE(opened.chooser) << opened.loaded.warningText().toStdString();
    struct Case {
        const char* name;
        const char* picked; // none: accepted at once
        const char* chosen;
    };
    // The first and last cases start alike, with alpha highlighted by the dialog. Only the click
    // differs, and it has to turn the answer from "first" into "first/alpha".
    const Case cases[] = {
        {.name = "the highlighted folder, picked", .picked = "first/alpha", .chosen = "first/alpha"},
        {.name = "another folder", .picked = "first/beta", .chosen = "first/beta"},
        {.name = "nothing picked", .picked = nullptr, .chosen = "first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.chooser->setProperty("answer", QVariantList{});
        ASSERT_TRUE(opened.open(tree.path("first")));
        if (c.picked) {
            // Looked up after opening, because the rows belong to the dialog of this round.
            QQuickItem* row = opened.row(tree.path(c.picked));
            ASSERT_NE(row, nullptr);
            opened.click(row);
        }
        QMetaObject::invokeMethod(opened.dialog(), "accept");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.answer().isEmpty(); }, test::waitLimitMs));
        EXPECT_EQ(opened.answer(), QUrl::fromLocalFile(QString::fromStdString(tree.path(c.chosen).string())));
        EXPECT_FALSE(opened.chooser->property("isOpen").toBool());
    }
    EXPECT_TRUE(opened.loaded.warnings().isEmpty()) << opened.loaded.warningText().toStdString();
}

// The folder chooser as a user who is not root, in a program of its own: the folder
// KELVARIN_TEST_CHOSEN names is picked in the dialog opened on its parent, and the folder chosen is
// written into the file KELVARIN_TEST_ANSWER names. Run by the test below.
TEST_F(SettingsWindowView, DISABLED_TheFolderChooserAsAnotherUser) {
    // Both names come through the environment, the simplest way into a program started anew.
    // Without them the test skips, so running all disabled tests by hand does no harm.
    const char* picked = std::getenv("KELVARIN_TEST_CHOSEN");
    const char* answerFile = std::getenv("KELVARIN_TEST_ANSWER");
    if (picked == nullptr || answerFile == nullptr)
        GTEST_SKIP() << "run by TheFolderChooserChoosesAFolderItsUserCannotRead";
    OpenedChooser opened;
    ASSERT_TRUE(opened.chooser) << opened.loaded.warningText().toStdString();
    // The dialog opens on the parent, which this user can list; only the folder to be picked is
    // closed to it.
    ASSERT_TRUE(opened.open(std::filesystem::path(picked).parent_path()));
    opened.dialog()->setProperty("selectedFolder", QUrl::fromLocalFile(QString::fromLocal8Bit(picked)));
    QMetaObject::invokeMethod(opened.dialog(), "accept");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.answer().isEmpty(); }, test::waitLimitMs));
    EXPECT_FALSE(opened.chooser->property("isOpen").toBool());
    // The temporary stream is closed at the end of the statement, so the answer is on disk before
    // the program ends.
    std::ofstream(answerFile) << opened.answer().toLocalFile().toStdString();
}

// A folder the user may not read is chosen as picked, never refused nor swapped for another: what it
// is chosen for decides (a Settings list leaves out a folder only root reads, a put back may go into
// a folder the user may write to but not list).
TEST_F(SettingsWindowView, TheFolderChooserChoosesAFolderItsUserCannotRead) {
    // Only root can both make a folder that is closed to another user and start a program as that
    // user.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a folder the user the chooser runs as cannot read";
    test::TempTree tree;
    // Mode 0700 leaves the folder to its owner alone; its parent stays listable, so the row can
    // still be shown.
    const std::string locked = tree.folder("home/Locked", 0700).string(); // root's own
    tree.folder("home/Locked/inside");
    // Everything the other program writes stays in the test's folder.
    const std::string own = tree.folder("own", 0777).string();
    const std::string answer = own + "/answer";
    // The path of the running test program, so the second run has the same code and the same
    // tests.
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    const int status = test::runAsUnprivileged([&] {
        // Made inside the callback, so that it belongs to the user who will run the program, as a
        // runtime directory with mode 0700 has to.
        const std::string runtime = own + "/runtime";
        if (::mkdir(runtime.c_str(), 0700) != 0)
            return 125;
        // Unset so that these places fall back to their defaults below HOME, which is set to the
        // test's own folder.
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            ::unsetenv(variable);
        ::setenv("HOME", own.c_str(), 1);
        ::setenv("TMPDIR", own.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("QML_DISABLE_DISK_CACHE", "1", 1);
        ::setenv("KELVARIN_TEST_CHOSEN", locked.c_str(), 1);
        ::setenv("KELVARIN_TEST_ANSWER", answer.c_str(), 1);
        ::execl(program.c_str(), program.c_str(),
                "--gtest_filter=SettingsWindowView.DISABLED_TheFolderChooserAsAnotherUser",
                "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
        // Reached only if execl fails, since on success it does not return. 125 and 126 are told
        // apart from the 0 or 1 that a GoogleTest program ends with.
        return 126;
    });
    // Not enough alone: a run whose test was skipped also ends with 0. The file compared below
    // shows that a folder was really chosen.
    EXPECT_EQ(status, 0);
    std::ifstream written(answer);
    std::string chosen;
    // If the file was not written, the line stays empty and the comparison fails.
    std::getline(written, chosen);
    EXPECT_EQ(chosen, locked);
}

} // namespace
} // namespace kelvarin
