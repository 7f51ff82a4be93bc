/*
 * Registers pictures of the settings view, pane by pane, over one set of sample data. Each case's
 * prepare step builds a new model on the shared fixture, waits until its summary is computed and
 * hands it to the QML root, which then owns it. The harness calls prepare once for light and once
 * for dark, so the two pictures share the fixture but not the model. Prepare runs before the
 * window is shown, so the first frame already has its data.
 */
#include "Features/Resources/ByteUnitsStore.h"
#include "Features/Resources/UserDefaults.h"
#include "Features/Settings/SettingsModel.h"
#include "Features/Settings/SettingsStore.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/Screenshots/ScreenshotCase.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

namespace {

using namespace kelvarin;

// SettingsFixture settings and a small history, made once and kept for the harness's life.
struct SettingsFixture {
    // The fixture stays for the harness's life; its folder is removed as the program ends.
    static QTemporaryDir& removedAtExit() {
        // The fixture itself is never deleted, so a folder held in it by value would never be
        // removed. As a function static it is destroyed at normal exit and takes its files along.
        static QTemporaryDir folder;
        return folder;
    }
    // Must stay the first member: members are initialised in declaration order, and the defaults
    // below take their file path from this folder.
    QTemporaryDir& folder = removedAtExit();
    std::unique_ptr<QSettings> defaults =
        UserDefaults::open(folder.filePath(QStringLiteral("defaults.json")));
    ByteUnitsStore sizes{ByteUnits::decimal};
    std::shared_ptr<HistoryStore> history;

    // Leaves history null when the database cannot be opened; the models then get an error from
    // openHistory instead of a store.
    SettingsFixture() {
        auto opened = HistoryStore::open(folder.filePath(QStringLiteral("history.sqlite")).toStdString());
        if (opened)
            history = std::shared_ptr<HistoryStore>(std::move(*opened));
        if (!history)
            return;
        // Two cleanups: one with an item still in the Trash, one whose item was put back.
        const double start = 788'000'000.0;
        // The second cleanup begins 86'400 s, one day, after the first: 788'000'000 and
        // 788'086'400.
        for (int i = 0; i < 2; ++i) {
            auto session = history->beginSession("review", start + i * 86'400.0);
            if (!session)
                return;
            NewHistoryItem item;
            item.id = Uuid::random();
            item.originalPath = "/home/al/Downloads/archive-" + std::to_string(i) + ".zip";
            item.identity = FileIdentity{"6F9619FF-8B86-D011-B42D-00C04FC964FF", 7, 2'400'000'000, 1.0};
            item.sourceModule = "QZ-06";
            item.action = "moveToTrash";
            auto added = history->addItem(item, session->id, start);
            if (!added)
                return;
            (void)history->recordOutcome(ItemOutcome::trashed("/home/al/.local/share/Trash/files/a"),
                                         added->id, start);
            // Only the second item is put back, so the list has both kinds of entry: archive-0
            // still in the Trash and archive-1 restored.
            if (i == 1)
                (void)history->markRestored(added->id, item.originalPath, start);
            (void)history->finishSession(session->id, start + 60, false);
        }
    }

    // Built on first use, which is inside a prepare step, so a run with --list makes no folder and
    // no database.
    static SettingsFixture& shared() {
        static SettingsFixture* fixture = new SettingsFixture;
        return *fixture;
    }
};

// A model over the fixture, on the given pane, with its summary already computed.
SettingsModel* settingsModel(const char* pane, const std::function<void(SettingsModel&)>& arrange = {}) {
    SettingsFixture& fixture = SettingsFixture::shared();
    // Operations run at once on the calling thread with an empty completion, so no worker thread
    // decides when the summary is ready. The history function holds its own shared pointer to the
    // fixture's store, and resetting crash reports does nothing here.
    SettingsServices services{
        .enqueue = [](SettingsServices::Operation operation) { operation([] {}); },
        .openHistory = [history =
                            fixture.history]() -> std::expected<std::shared_ptr<HistoryStore>, std::string> {
            if (!history)
                return std::unexpected(std::string("The cleanup history could not be opened."));
            return history;
        },
        .resetCrashReports = [] {},
    };
    auto* model = new SettingsModel(*fixture.defaults, fixture.sizes, services);
    // A fixed time keeps ages the same in every run: the first cleanup began 2'000'000 s earlier,
    // about 23 days.
    model->setClock([] { return 790'000'000.0; });
    model->setPaneName(QString::fromLatin1(pane));
    if (arrange)
        arrange(*model);
    // The arrange step has run by now, so the summary is computed from the changed settings. The
    // callback writes to this local variable, so the function must not return before it has been
    // called. If it is called at once, the loop below is skipped; otherwise the loop sleeps
    // between events.
    bool done = false;
    model->refreshSummary([&] { done = true; });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return model;
}

#define SETTINGS_VIEW "import QtQuick\nimport Kelvarin.Settings\nSettingsView { }\n"

// Parenting the model to the root frees it with the scene. The property is set by name, and Qt
// adds a dynamic property when the name is not declared, so a root used here has to declare
// "model" itself.
void showSettings(QObject* root, SettingsModel* model) {
    model->setParent(root);
    root->setProperty("model", QVariant::fromValue(model));
}

KELVARIN_SCREENSHOT({.view = "Settings",
                     .name = "history",
                     .size = {840, 620},
                     .qml = SETTINGS_VIEW,
                     .prepare = [](QObject* root) { showSettings(root, settingsModel("history")); }});
KELVARIN_SCREENSHOT({.view = "Settings",
                     .name = "general",
                     .size = {840, 620},
                     .qml = SETTINGS_VIEW,
                     .prepare = [](QObject* root) { showSettings(root, settingsModel("general")); }});
KELVARIN_SCREENSHOT(
    {.view = "Settings",
     .name = "scanning",
     .size = {840, 620},
     .qml = SETTINGS_VIEW,
     .prepare = [](QObject* root) {
         showSettings(root, settingsModel("scanning", [](SettingsModel& model) {
                          model.store().setIgnoredFolders({"/home/al/Projects/archive", "/srv/backups"});
                      }));
     }});
KELVARIN_SCREENSHOT({.view = "Settings",
                     .name = "access",
                     .size = {840, 620},
                     .qml = SETTINGS_VIEW,
                     .prepare = [](QObject* root) { showSettings(root, settingsModel("access")); }});
// After a scan that could not read some folders: how many, and no green "On" beside them.
KELVARIN_SCREENSHOT({.view = "Settings",
                     .name = "access-unread-folders",
                     .size = {840, 620},
                     .qml = "import QtQuick\nimport Kelvarin.Settings\nSettingsView { unreadFolders: 37 }\n",
                     .prepare = [](QObject* root) { showSettings(root, settingsModel("access")); }});
KELVARIN_SCREENSHOT({.view = "Settings",
                     .name = "developer-45-days",
                     .size = {840, 620},
                     .qml = SETTINGS_VIEW,
                     .prepare = [](QObject* root) {
                         showSettings(root, settingsModel("developer", [](SettingsModel& model) {
                                          model.store().setInactiveDays(45);
                                      }));
                     }});
KELVARIN_SCREENSHOT({.view = "Settings",
                     .name = "search-empty",
                     .size = {840, 620},
                     .qml = SETTINGS_VIEW,
                     .prepare = [](QObject* root) {
                         // The query is set after the model, so the search runs over a complete
                         // view; "zzz" is there to match no setting.
                         showSettings(root, settingsModel("history"));
                         root->setProperty("query", QStringLiteral("zzz"));
                     }});
// One hero per pane side by side, each taking its pane from the Repeater and not from the model's
// own pane name. The root starts with a plain SettingsModel so that bindings have an object to
// read until prepare replaces it. Five columns of 160, four gaps of 10 and two margins of 10 make
// 860, which fits the width of 900.
KELVARIN_SCREENSHOT(
    {.view = "Settings",
     .name = "heroes",
     .size = {900, 300},
     .qml = "import QtQuick\nimport QtQuick.Layouts\nimport Kelvarin.Settings\n"
            "Rectangle { id: root; property SettingsModel model: SettingsModel {}\n"
            "  color: \"transparent\"\n"
            "  RowLayout { anchors.fill: parent; anchors.margins: 10; spacing: 10\n"
            "    Repeater { model: [\"general\", \"scanning\", \"history\", \"access\", \"developer\"]\n"
            "      ColumnLayout { required property string modelData; Layout.preferredWidth: 160\n"
            "        Layout.alignment: Qt.AlignTop\n"
            "        SettingsHero { model: root.model; pane: modelData } } } } }\n",
     .prepare = [](QObject* root) { showSettings(root, settingsModel("history")); }});

// The reset confirmation over the General pane, opened by its button.
KELVARIN_SCREENSHOT({.view = "Settings",
                     .name = "general-reset-alert",
                     .size = {840, 620},
                     .qml = SETTINGS_VIEW,
                     .prepare = [](QObject* root) {
                         showSettings(root, settingsModel("general"));
                         // Lets work queued by the new model run before the button is looked up.
                         QCoreApplication::processEvents();
                         // The window is not shown yet, so there is nothing to click with a mouse;
                         // the button's signal is raised by name instead.
                         if (QObject* button = test::findNamed(root, QStringLiteral("resetButton")))
                             QMetaObject::invokeMethod(button, "clicked");
                     }});

} // namespace
