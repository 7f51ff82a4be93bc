#include "Features/Resources/UserDefaults.h"
#include "Features/Review/ReviewStore.h"
#include "Features/Settings/SettingsStore.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "KELVARIN/BralvikApp.h"
#include "tests/Support/ChildTest.h"
#include "tests/Support/Sanitizer.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// When set in a child, the folder whose files and folders refuse every file lock, as on an NFS
// server without a lock service.
constexpr char locklessVariable[] = "KELVARIN_SETTINGS_ROAD_LOCKLESS";

} // namespace

// Stands in for the C library's wrapper in this test program: with the variable set, a lock on
// anything in that folder fails as such a server fails it; every other lock is taken as usual.
extern "C" int flock(int fd, int operation) noexcept {
    static const std::string lockless = [] {
        const char* folder = std::getenv(locklessVariable);
        return folder ? std::string(folder) : std::string();
    }();
    if (!lockless.empty()) {
        char target[PATH_MAX] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        const std::string_view locked(target, length > 0 ? std::size_t(length) : 0);
        if (locked == lockless || locked.starts_with(lockless + "/")) {
            errno = ENOLCK;
            return -1;
        }
    }
    return static_cast<int>(::syscall(SYS_flock, fd, operation));
}

namespace kelvarin {
namespace {

// What the child does: "walk" the whole road, or "look" at what the start brought back and then
// wait for the parent's SIGTERM ("look") or quit by Ctrl+Q ("look+quit").
constexpr char roadVariable[] = "KELVARIN_SETTINGS_ROAD";
// The folder, inside the home, where the child notes the step it waits for and what it saw.
constexpr char notesVariable[] = "KELVARIN_SETTINGS_ROAD_NOTES";

std::filesystem::path notes(const char* name) {
    return std::filesystem::path(std::getenv(notesVariable)) / name;
}

void note(const char* name, const QByteArray& text) {
    std::ofstream(notes(name), std::ios::trunc) << text.toStdString();
}

QQuickWindow* shownWindow(const char* name) {
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->isExposed() && window->objectName() == QLatin1String(name))
            return qobject_cast<QQuickWindow*>(window);
    return nullptr;
}

QQuickItem* firstShown(QQuickItem* item, const std::function<bool(QQuickItem*)>& keep) {
    if (!item || !item->isVisible())
        return nullptr;
    if (keep(item))
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = firstShown(child, keep))
            return found;
    return nullptr;
}

// The first item of that name a person can see in the window.
QQuickItem* shown(QQuickWindow* window, const char* name) {
    if (!window)
        return nullptr;
    return firstShown(window->contentItem(),
                      [name](QQuickItem* item) { return item->objectName() == QLatin1String(name); });
}

QQuickWindow* mainWindow() {
    return shownWindow("mainWindow");
}

QQuickWindow* settingsWindow() {
    return shownWindow("settingsWindow");
}

QQuickItem* inMain(const char* name) {
    return shown(mainWindow(), name);
}

QQuickItem* inSettings(const char* name) {
    return shown(settingsWindow(), name);
}

QObject* navigator() {
    QQuickItem* frame = inMain("rootView");
    return frame ? frame->property("navigator").value<QObject*>() : nullptr;
}

QString navigatorText(const char* property) {
    QObject* shell = navigator();
    return shell ? shell->property(property).toString() : QString();
}

// The first-run screen is gone and the Review list is back: the window is the program's own.
bool mainShows() {
    return inMain("mainContent") && !inMain("onboardingView") && ReviewStore::shared().isRestored();
}

// The navigator has `section` and the window has made its screen.
bool sectionShows(const QString& section) {
    QQuickItem* slot = inMain("sectionSlot");
    if (!mainShows() || !slot || navigatorText("selection") != section)
        return false;
    auto* screen = slot->property("item").value<QQuickItem*>();
    return screen && screen->isVisible() && !navigatorText("screen").isEmpty() &&
           slot->property("loadedScreen").toString() == navigatorText("screen");
}

// The Cleanup section shows its `page`.
bool pageShows(const QString& page) {
    QQuickItem* loader = inMain("cleanupPage");
    auto* shownPage = loader ? loader->property("item").value<QQuickItem*>() : nullptr;
    const char* name = page == QLatin1String("trash") ? "trashScreen" : "systemCleanupPage";
    return sectionShows(QStringLiteral("cleanup")) && navigatorText("cleanupPage") == page && shownPage &&
           shownPage->objectName() == QLatin1String(name);
}

void click(QQuickItem* item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre.toPoint());
}

// A picker's choice in its open list, once the list stands open.
QQuickItem* openChoice(QQuickItem* picker, int index) {
    auto* popup = picker->property("popup").value<QObject*>();
    if (!popup || !popup->property("opened").toBool())
        return nullptr;
    auto* list = popup->property("contentItem").value<QQuickItem*>();
    QQuickItem* choice = nullptr;
    if (list)
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, choice), Q_ARG(int, index));
    return choice && choice->isVisible() ? choice : nullptr;
}

bool closed(QQuickItem* picker) {
    auto* popup = picker->property("popup").value<QObject*>();
    return popup && !popup->property("visible").toBool();
}

// What Ctrl+Q runs, sent to the main window. The offscreen platform binds no key to the standard
// Quit, as a desktop's theme does; there the shortcut is activated as its key would.
void pressQuit() {
    QQuickWindow* window = mainWindow();
    QObject* shortcut = window->findChild<QObject*>("quitShortcut");
    if (shortcut && QKeySequence::keyBindings(QKeySequence::Quit).isEmpty())
        QMetaObject::invokeMethod(shortcut, "activated");
    else
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
}

// Steps taken one at a time, each once what it waits for shows, with the event loop running
// between them; the step waited for is noted, so a road that stalls says where.
struct Step {
    QByteArray what;
    std::function<bool()> ready;
    std::function<void()> act;
};

void walk(std::vector<Step> steps) {
    note("step", steps.front().what);
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, steps = std::move(steps), next = std::size_t(0)]() mutable {
                         if (next == steps.size()) {
                             poll->stop();
                             return;
                         }
                         if (!steps[next].ready())
                             return;
                         steps[next].act();
                         ++next;
                         note("step", next < steps.size() ? steps[next].what : QByteArray("the end"));
                     });
    poll->start(10);
}

// Click `name` in the main window once `ready` holds.
Step clickInMain(const QByteArray& what, std::function<bool()> ready, const char* name) {
    return {what, [ready = std::move(ready), name] { return ready() && inMain(name); },
            [name] { click(inMain(name)); }};
}

// Opens the picker `name` in the Settings window, chooses its `index`th choice and waits for it to
// hold that choice, its list closed.
void choose(std::vector<Step>& steps, const char* pane, const char* name, int index) {
    steps.push_back(
        {QByteArray("the ") + pane + " pane", [pane] { return inSettings(pane) != nullptr; }, [] {}});
    steps.push_back({QByteArray("the picker ") + name, [name] { return inSettings(name) != nullptr; },
                     [name] { click(inSettings(name)); }});
    steps.push_back({QByteArray("the open list of ") + name,
                     [name, index] { return inSettings(name) && openChoice(inSettings(name), index); },
                     [name, index] { click(openChoice(inSettings(name), index)); }});
    steps.push_back({QByteArray("the choice made in ") + name,
                     [name, index] {
                         QQuickItem* picker = inSettings(name);
                         return picker && picker->property("currentIndex").toInt() == index && closed(picker);
                     },
                     [] {}});
}

void choosePane(std::vector<Step>& steps, const char* pane) {
    const QByteArray row = QByteArray("paneRow_") + pane;
    steps.push_back({"the Settings row of " + row, [row] { return inSettings(row.constData()) != nullptr; },
                     [row] { click(inSettings(row.constData())); }});
}

// The first-run screen's Start, every section and both Cleanup pages from the rail, then Settings by
// Ctrl+, and one setting in each pane that has one (the home's Projects folder is added to the
// ignored folders); Ctrl+Q at the end.
std::vector<Step> wholeRoad() {
    std::vector<Step> steps;
    steps.push_back(clickInMain(
        "the first-run screen", [] { return inMain("onboardingView") && ReviewStore::shared().isRestored(); },
        "startButton"));
    // Each click waits for the section chosen before it to show.
    QString shownSection = QStringLiteral("overview");
    for (const char* section :
         {"explorer", "applications", "leftovers", "largeFiles", "duplicates", "cleanup"}) {
        const QString before = shownSection;
        const QByteArray name = QByteArray("railItem_") + section;
        steps.push_back({QByteArray("the rail, to choose ") + section,
                         [before, name] { return sectionShows(before) && inMain(name.constData()); },
                         [name] { click(inMain(name.constData())); }});
        shownSection = QString::fromLatin1(section);
    }
    steps.push_back(clickInMain(
        "the Trash page's choice", [] { return pageShows(QStringLiteral("system")); }, "page-trash"));
    steps.push_back(clickInMain(
        "the System Cleanup page's choice", [] { return pageShows(QStringLiteral("trash")); },
        "page-system"));
    for (const char* section : {"developer", "recovery", "overview", "cleanup"}) {
        const QString before = shownSection;
        const QByteArray name = QByteArray("railItem_") + section;
        steps.push_back({QByteArray("the rail, to choose ") + section,
                         [before, name] {
                             return sectionShows(before) &&
                                    (before != QLatin1String("cleanup") ||
                                     pageShows(QStringLiteral("system"))) &&
                                    inMain(name.constData());
                         },
                         [name] { click(inMain(name.constData())); }});
        shownSection = QString::fromLatin1(section);
    }
    // The Cleanup section is back on the page chosen last; the Trash is chosen again, and stays.
    steps.push_back(clickInMain(
        "the Trash page's choice again", [] { return pageShows(QStringLiteral("system")); }, "page-trash"));

    // Settings, by its shortcut: the key goes to the window that has the focus.
    steps.push_back({"the Trash page", [] { return pageShows(QStringLiteral("trash")); },
                     [] { mainWindow()->requestActivate(); }});
    steps.push_back({"the main window's focus", [] { return mainWindow() && mainWindow()->isActive(); },
                     [] { QTest::keyClick(mainWindow(), Qt::Key_Comma, Qt::ControlModifier); }});
    steps.push_back({"the Settings window", [] { return inSettings("settingsView") != nullptr; }, [] {}});

    choosePane(steps, "general");
    choose(steps, "generalPane", "sizesPicker", 1); // binary
    steps.push_back({"the crash reports' switch", [] { return inSettings("crashSwitch") != nullptr; },
                     [] { click(inSettings("crashSwitch")); }});
    steps.push_back(
        {"the crash reports' switch on",
         [] { return inSettings("crashSwitch") && inSettings("crashSwitch")->property("checked").toBool(); },
         [] {}});

    choosePane(steps, "scanning");
    choose(steps, "scanningPane", "launchDiskPicker", 1); // the last used disk
    // Qt's own folder dialog, as the desktop has none here: the folder picked, then its Add.
    steps.push_back({"the ignored folders' Add Folder…", [] { return inSettings("addFolder") != nullptr; },
                     [] { click(inSettings("addFolder")); }});
    // The dialog opens on the home and makes its first row current once it has listed it: the row
    // is picked after that, so the dialog's own choice does not take its place.
    const QString home = QString::fromLocal8Bit(std::getenv("HOME"));
    int folders = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home.toStdString()))
        folders += entry.is_directory() && !entry.path().filename().string().starts_with('.') ? 1 : 0;
    const auto ignoredRow = [ignoredUrl = QUrl::fromLocalFile(home + QStringLiteral("/Projects"))] {
        return firstShown(settingsWindow() ? settingsWindow()->contentItem() : nullptr,
                          [&](QQuickItem* item) {
                              return item->objectName().startsWith(QLatin1String("folderDialogDelegate")) &&
                                     item->property("file").toUrl() == ignoredUrl;
                          });
    };
    const auto listsHome = [homeUrl = QUrl::fromLocalFile(home), folders, ignoredRow] {
        QQuickItem* view = ignoredRow();
        while (view && !view->inherits("QQuickListView"))
            view = view->parentItem();
        const auto* model = view ? view->property("model").value<QObject*>() : nullptr;
        return model && model->property("folder").toUrl() == homeUrl &&
               model->property("count").toInt() == folders && view->property("count").toInt() == folders &&
               view->property("currentIndex").toInt() == 0;
    };
    steps.push_back({"the folder dialog's row of the folder to ignore", listsHome,
                     [ignoredRow] { click(ignoredRow()); }});
    const auto addButton = [] {
        return firstShown(settingsWindow() ? settingsWindow()->contentItem() : nullptr, [](QQuickItem* item) {
            return item->inherits("QQuickAbstractButton") &&
                   item->property("text").toString() == QLatin1String("Add");
        });
    };
    steps.push_back({"the folder dialog's Add",
                     [addButton, ignoredRow] {
                         QQuickItem* row = ignoredRow();
                         return row && row->property("highlighted").toBool() && addButton();
                     },
                     [addButton] { click(addButton()); }});
    const QString ignored = QString::fromStdString(
        std::filesystem::canonical(std::filesystem::path(home.toStdString()) / "Projects").string());
    steps.push_back({"the ignored folder in the list",
                     [ignored] {
                         return SettingsStore::shared().ignoredFolderTexts() == QStringList{ignored} &&
                                inSettings("folderRow");
                     },
                     [] {}});

    choosePane(steps, "history");
    choose(steps, "historyPane", "retentionPicker", 0); // 30 days
    // The Access pane has nothing to change: scans run with the user's own rights, and Linux has no
    // settings page to open. It is only looked at.
    choosePane(steps, "access");
    steps.push_back({"the Access pane", [] { return inSettings("accessPane") != nullptr; }, [] {}});
    choosePane(steps, "developer");
    choose(steps, "developerPane", "inactivityPicker", 3); // 180 days

    // Back to the main window, where Ctrl+Q goes.
    steps.push_back(
        {"the main window", [] { return mainWindow() != nullptr; }, [] { mainWindow()->requestActivate(); }});
    steps.push_back({"the main window's focus for Ctrl+Q",
                     [] { return mainWindow() && mainWindow()->isActive(); }, pressQuit});
    return steps;
}

// What the start brought back: whether the first-run screen shows, the section and page shown,
// every setting the program read.
std::vector<Step> lookingRoad(bool quit) {
    std::vector<Step> steps;
    steps.push_back(
        {"the window after the start",
         [] {
             if (inMain("onboardingView"))
                 return true;
             const QString section = navigatorText("selection");
             return sectionShows(section) &&
                    (section != QLatin1String("cleanup") || pageShows(navigatorText("cleanupPage")));
         },
         [] {
             QJsonObject settings;
             QSettings& defaults = UserDefaults::standard();
             for (const QString& key : defaults.allKeys())
                 settings.insert(key, QJsonValue::fromVariant(defaults.value(key)));
             QQuickItem* page = inMain("cleanupPage");
             auto* shownPage = page ? page->property("item").value<QQuickItem*>() : nullptr;
             const QJsonObject seen{
                 {"firstRunScreen", inMain("onboardingView") != nullptr},
                 {"section", navigatorText("selection")},
                 {"screen", inMain("sectionSlot") ? inMain("sectionSlot")->property("loadedScreen").toString()
                                                  : QString()},
                 {"page", shownPage ? shownPage->objectName() : QString()},
                 {"settings", settings},
                 {"ignoredFolders", QJsonArray::fromStringList(SettingsStore::shared().ignoredFolderTexts())},
                 {"launchesLastUsedDisk", SettingsStore::shared().launchesLastUsedDisk()},
                 {"inactiveDays", SettingsStore::shared().inactiveDays()},
             };
             note("seen.json", QJsonDocument(seen).toJson());
             test::ChildTest::tellReady();
         }});
    if (quit) {
        steps.push_back({"the main window", [] { return mainWindow() != nullptr; },
                         [] { mainWindow()->requestActivate(); }});
        steps.push_back({"the main window's focus for Ctrl+Q",
                         [] { return mainWindow() && mainWindow()->isActive(); }, pressQuit});
    }
    return steps;
}

// The child side: the whole program, its main's steps after the window included, in the parent's
// temporary home.
TEST(SettingsRoad, ChildRunsTheProgram) {
    if (!std::getenv(roadVariable))
        GTEST_SKIP() << "runs only as the child of EveryKeySurvivesTheWholeProgramAndItsRestarts";
    qAddPreRoutine([] {
        QTimer::singleShot(0, [] {
            const std::string kind = std::getenv(roadVariable);
            walk(kind == "walk" ? wholeRoad() : lookingRoad(kind == "look+quit"));
        });
    });
    char name[] = "kelvarin";
    char* argv[] = {name, nullptr};
    const int code = BralvikApp::run(1, argv);
    exitAtOnceIfThreadsAtWork(code);
    std::exit(code);
}

QJsonObject jsonFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

std::string shown(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// A value as JSON text, so a difference reads plainly and an integer equals the same double.
std::string shown(const QJsonValue& value) {
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

std::string lastStep(const std::filesystem::path& notes) {
    std::ifstream in(notes / "step");
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The road below, in a home of its own; with `lockless`, nothing in its settings folder can be
// locked.
void walkAndRestart(bool lockless) {
    test::TempTree home;
    const auto runtime = home.folder("run", 0700);
    const auto notesFolder = home.folder("notes", 0700);
    home.folder("Projects");
    const auto defaultsFile = home.root() / ".config/kelvarin/defaults.json";
    const QString ignored =
        QString::fromStdString(std::filesystem::canonical(home.path("Projects")).string());
    const QJsonObject written{
        {"onboarding.completed", true},
        {"selectedSection", "cleanup"},
        {"cleanupPage", "trash"},
        {"settings.selectedPane", "developer"},
        {"sizes.units", "binary"},
        {"crashReports.send", true},
        {"scanning.launchDisk", "lastUsed"},
        {"scanning.ignoredFolders", QJsonArray{ignored}},
        {"history.retentionDays", 30},
        {"developer.inactiveDays", 180},
    };
    // A guard only: a run takes seconds; the limit covers a loaded machine and a sanitizer.
    const auto limit = std::chrono::seconds(test::underSanitizer ? 300 : 90);
    const auto environment = [&](const char* road) {
        std::vector<std::string> more = {std::string(roadVariable) + "=" + road,
                                         std::string(notesVariable) + "=" + notesFolder.string()};
        if (lockless)
            more.push_back(std::string(locklessVariable) + "=" +
                           (std::filesystem::canonical(home.root()) / ".config/kelvarin").string());
        return test::ownHomeEnvironment(home.root(), runtime, more);
    };

    QJsonObject before;
    for (const char* road : {"walk", "look", "look+quit"}) {
        SCOPED_TRACE(road);
        test::ChildTest child("SettingsRoad.ChildRunsTheProgram", environment(road));
        ASSERT_TRUE(child.started());
        if (std::strcmp(road, "walk") != 0) {
            ASSERT_TRUE(child.waitReady(limit))
                << "the window never showed; waiting for " << lastStep(notesFolder);
            if (std::strcmp(road, "look") == 0)
                child.signal(SIGTERM);
        }
        const auto status = child.signalAndWait(0, limit);
        ASSERT_TRUE(status) << "still running; waiting for " << lastStep(notesFolder);
        ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;

        const QJsonObject file = jsonFile(defaultsFile);
        for (auto key = written.begin(); key != written.end(); ++key)
            EXPECT_EQ(shown(file.value(key.key())), shown(key.value()))
                << key.key().toStdString() << " in " << shown(file);
        // Nothing the file held before is lost or changed by a later run.
        for (auto key = before.begin(); key != before.end(); ++key)
            EXPECT_EQ(shown(file.value(key.key())), shown(key.value()))
                << key.key().toStdString() << " in " << shown(file);
        before = file;
        if (std::strcmp(road, "walk") == 0)
            continue;

        const QJsonObject seen = jsonFile(notesFolder / "seen.json");
        EXPECT_FALSE(seen.value("firstRunScreen").toBool()) << "the first-run screen came back";
        EXPECT_EQ(seen.value("section").toString().toStdString(), "cleanup");
        EXPECT_EQ(seen.value("screen").toString().toStdString(),
                  "qrc:/Kelvarin/CleanupSection/CleanupSectionScreen.qml");
        EXPECT_EQ(seen.value("page").toString().toStdString(), "trashScreen");
        const QJsonObject read = seen.value("settings").toObject();
        for (auto key = written.begin(); key != written.end(); ++key)
            EXPECT_EQ(shown(read.value(key.key())), shown(key.value()))
                << key.key().toStdString() << " read as " << shown(read);
        EXPECT_EQ(shown(seen.value("ignoredFolders")), shown(QJsonArray{ignored}));
        EXPECT_TRUE(seen.value("launchesLastUsedDisk").toBool());
        EXPECT_EQ(seen.value("inactiveDays").toInt(), 180);
        std::filesystem::remove(notesFolder / "seen.json");
    }
}

// A new user's road through the whole program: Start on the first-run screen, every section and
// Cleanup page chosen from the rail, a setting changed in each Settings pane, quit by Ctrl+Q; then
// two more starts, the first ended by the session's SIGTERM, the second by Ctrl+Q. Every key each
// run wrote is in the file after every run, the first-run screen never comes back, and each start
// shows the section and page chosen last: in a home that takes file locks, and in one whose
// settings folder refuses them.
TEST(SettingsRoad, EveryKeySurvivesTheWholeProgramAndItsRestarts) {
    for (const bool lockless : {false, true}) {
        SCOPED_TRACE(lockless ? "a settings folder that refuses file locks" : "a home that takes file locks");
        walkAndRestart(lockless);
    }
}

} // namespace
} // namespace kelvarin
