/*
 * Registers the screenshots of the Applications screen and of its smaller parts. For most shots
 * modelIn() builds a temporary home with made-up apps, runs a real ScanSession and
 * ApplicationsModel over it, and waits until they reach the state the Shot names; hand() then
 * gives the model to the QML, whose Loader creates the screen only at that point. Fixtures are
 * kept until the program ends, because the QML goes on using the model after the prepare step
 * returns.
 */
#include "Features/Applications/AppVisuals.h"
#include "Features/Applications/ApplicationsModel.h"
#include "Features/Applications/ProgramPlaces.h"
#include "Features/HUD/AppIconRegistry.h"
#include "Features/HUD/FileIconProvider.h"
#include "Rules/LinuxPlaces.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Screenshots/ScreenshotCase.h"
#include "tests/Support/TempTree.h"

#include <QImage>
#include <QPainter>
#include <QVariant>

#include <filesystem>

#include <unistd.h>

namespace {

using namespace kelvarin;

// A review list without storage or a tray: the shots set what it reports by hand and call the
// model's watcher themselves.
class ShotReview final : public ApplicationsReview {
public:
    // The paths reported as moved; filled in only by the outcome shot.
    std::set<std::string> moved;
    // The callback given last to watch(). Changing `moved` does not call it, so whoever changes
    // the set must.
    std::function<void()> watcher;
    const std::set<std::string>& movedPaths() const override { return moved; }
    std::unordered_set<std::string> itemPaths() const override { return {}; }
    // Reports every item as added but keeps none, so itemPaths() stays empty afterwards.
    Added addItems(const std::vector<ReviewItem>& items) override { return {.added = int(items.size())}; }
    void openTray() override {}
    void watch(QObject*, std::function<void()> changed) override { watcher = std::move(changed); }
};

// The state a picture needs. modelIn() goes through its steps in a fixed order and skips those
// that a state has no use for.
enum class Shot {
    beforeScan,
    scanning,
    measured,
    empty,
    noMatch,
    outcome,
    denied,
    packageUninstall,
    longNames
};

// A square picture standing in for an app's icon.
std::string iconFile(test::TempTree& tree, const std::string& relative, Qt::GlobalColor color) {
    const std::string path = tree.path(relative).string();
    // QImage::save() does not create folders, so the parent has to exist first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage image(128, 128, QImage::Format_ARGB32);
    // A new QImage has undefined pixels; without this the border around the shape could show
    // noise.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(color));
    painter.setPen(Qt::NoPen);
    // A square of 112 leaves a margin of 8 on each side of 128; the white disc below, 48 wide from
    // 40, is centred at 64.
    painter.drawRoundedRect(QRectF(8, 8, 112, 112), 26, 26);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(40, 40, 48, 48));
    // Drawing has to be finished before the image is saved.
    painter.end();
    image.save(QString::fromStdString(path), "PNG");
    return path;
}

// Member order matters: home is made from tree, and destruction runs in reverse, so the model goes
// before the session and review it refers to, and the temporary tree goes last.
struct AppsFixture {
    test::TempTree tree;
    std::string home = tree.folder("home").string();
    ShotReview review;
    std::unique_ptr<ScanSession> session;
    std::unique_ptr<ApplicationsModel> model;
};

// Makes the start of a type 2 AppImage: the four ELF bytes, four filler bytes, then "AI" and 2 at
// offset 8, where the format puts its mark. Zeros fill the rest up to `size`, which must be at
// least 11 or the mark is cut off.
std::string appImageBytes(std::size_t size) {
    // Cut in two because the "E" would otherwise be read as a digit of the hex escape.
    std::string bytes = "\x7F"
                        "ELF";
    bytes.append(4, '\x02');
    bytes += "AI\x02";
    bytes.resize(size, '\0');
    return bytes;
}

// Builds a new fixture, drives its model to the state of `shot`, and returns a reference that
// stays valid until the program ends. `selected` is an app's name and counts only for shots that
// finish a scan; `filter` is applied at the end for every shot.
ApplicationsModel& modelIn(Shot shot, const std::string& selected = {},
                           ApplicationsFilter filter = ApplicationsFilter::all) {
    // Owns each fixture handed out so far, so no shot shares its home, session or model with
    // another one.
    static std::vector<std::unique_ptr<AppsFixture>> kept;
    auto f = std::make_unique<AppsFixture>();
    const std::string home = f->home;
    std::vector<InstalledApp> apps;
    if (shot != Shot::empty) {
        // Appends one app. Fields it does not take, such as icon, ref and program, are set through
        // apps.back() right after the call, before the next app is added.
        auto add = [&](std::string name, AppSourceKind kind, InstalledApp::Source source, std::string path,
                       std::optional<std::string> id, std::optional<std::string> version) {
            InstalledApp app{.path = std::move(path),
                             .name = std::move(name),
                             .version = std::move(version),
                             .bundleID = std::move(id),
                             .source = source};
            app.kind = kind;
            apps.push_back(std::move(app));
        };
        add("Tool", AppSourceKind::appImage, InstalledApp::Source::user,
            f->tree.text("home/Applications/Tool.AppImage", appImageBytes(3'000'000)).string(), std::nullopt,
            "2.1");
        apps.back().icon = iconFile(f->tree, "icons/tool.png", Qt::darkCyan);
        // Data outside the AppImage file, in cache and config folders named after the tool.
        f->tree.file("home/.cache/tool/blob", 900'000);
        f->tree.file("home/.config/tool/settings.ini", 4'000);
        // A Flatpak installed for all users. Its id is the one that runningMarkers below reports,
        // so this app is shown as running.
        add("Editor", AppSourceKind::flatpakSystem, InstalledApp::Source::applications,
            f->tree.folder("home/flatpak/app/org.example.Editor/x86_64/stable").string(),
            "org.example.Editor", "45.1");
        f->tree.file("home/.var/app/org.example.Editor/data.db", 2'400'000);
        // A package app for which no data is written, only its desktop entry; the shot where
        // nothing goes to Review relies on that.
        add("Text Viewer", AppSourceKind::package, InstalledApp::Source::applications,
            f->tree.text("home/share/applications/viewer.desktop", "[Desktop Entry]\n").string(), "viewer",
            "1:2.38.1-5+deb12u3");
        // A Flatpak of the user's own with bytes in three places: 5.2 MB of program, 1.3 MB in its
        // sandbox folder and 600 KB under .local/share. The outcome shot marks only the sandbox
        // folder as moved.
        add("Fake Notes", AppSourceKind::flatpakUser, InstalledApp::Source::user,
            f->tree.folder("home/.local/share/flatpak/app/org.example.Fake/x86_64/stable").string(),
            "org.example.Fake", "3.2");
        apps.back().ref = "app/org.example.Fake/x86_64/stable";
        apps.back().desktopID = "org.example.Fake";
        apps.back().icon = iconFile(f->tree, "icons/notes.png", Qt::darkYellow);
        f->tree.file("home/.local/share/flatpak/app/org.example.Fake/x86_64/stable/files/bin/fake",
                     5'200'000);
        f->tree.file("home/.var/app/org.example.Fake/config/notes.db", 1'300'000);
        f->tree.file("home/.local/share/org.example.Fake/index", 600'000);
        // Has no known program path, so programPlaces below gives no place for it.
        add("Hand Tool", AppSourceKind::manual, InstalledApp::Source::user,
            f->tree.text("home/.local/share/applications/hand.desktop", "[Desktop Entry]\n").string(), "hand",
            std::nullopt);
        if (shot == Shot::longNames) {
            // Names, versions and places as long as real ones get.
            add("Openbox Configuration Manager", AppSourceKind::package, InstalledApp::Source::applications,
                f->tree.text("home/share/applications/obconf.desktop", "[Desktop Entry]\n").string(),
                "obconf", "1:2.38.1-5+deb12u3~bpo11+1");
            add("Sublime Text Build 4169 Development Channel", AppSourceKind::manual,
                InstalledApp::Source::user,
                f->tree.text("home/.local/share/applications/sublime_text.desktop", "[Desktop Entry]\n")
                    .string(),
                "sublime_text", "Build 4169");
            // Only the path is set and no file is written there; programPlaces hands it on as the
            // place of the program.
            apps.back().program = home + "/.local/opt/sublime_text_development_channel/sublime_text";
        }
        add("Settings", AppSourceKind::basePackage, InstalledApp::Source::system,
            f->tree.text("home/share/applications/org.example.Settings.desktop", "[Desktop Entry]\n")
                .string(),
            "org.example.Settings", "45");
    }
    const RuleSet rules = RuleSet::builtIn(home, std::nullopt).withLinuxPlaces(XdgBases{});
    ScanSession::Dependencies deps = ScanSession::Dependencies::production(home, rules);
    deps.quick.reset();
    // This picture is taken in the middle of a scan, so the scan must not run to its end.
    if (shot == Shot::scanning)
        test::HeldScan{}.install(deps);
    // A scan that could not read the cache folder, where every app may keep something.
    if (shot == Shot::denied)
        deps.scan = [scan = deps.scan, denied = home + "/.cache"](
                        const ScanConfiguration& c, const auto& progress, std::stop_token stop) {
            // The usual scan still runs and its tree is left as it is; only the list of
            // inaccessible places gains an entry. The earlier function was copied into the capture
            // before this one took its place.
            ScanResult result = scan(c, progress, stop);
            result.inaccessible.push_back({denied, InaccessibleItem::Reason::permissionDenied()});
            return result;
        };
    f->session =
        std::make_unique<ScanSession>(home, rules, InactivityPolicy{}, IgnoredFolders{}, std::move(deps));
    ApplicationsModel::Dependencies d;
    // Captures the list by value, since the model keeps this function after modelIn() has
    // returned.
    d.discover = [apps] { return apps; };
    d.runningMarkers = [](const std::vector<InstalledApp>&) {
        return std::set<std::string>{"org.example.Editor"};
    };
    // Names the id of the long-named package app, which exists only in the longNames shot.
    d.packageMarkers = [](const std::set<std::string>&, const std::vector<InstalledApp>&) {
        return std::set<std::string>{"obconf"};
    };
    // Flatpak no longer lists any app: a planned Flatpak app counts as removed.
    d.listedFlatpakRefs = [] { return std::optional<std::set<std::string>>(std::set<std::string>{}); };
    // Works on the temporary home as the user running the shots, who also owns the files created
    // there.
    d.removal = AppRemoval{.home = home, .user = ::geteuid(), .packageOwns = {}, .installations = {}};
    // Gives package apps a program under /usr/bin named after their id, so "viewer" becomes
    // /usr/bin/viewer. Manual apps get a place only when their program is known; other kinds get
    // none.
    d.programPlaces = [](const std::vector<InstalledApp>& listed) {
        std::map<std::string, ProgramPlace> places;
        for (const InstalledApp& app : listed)
            if (app.kind == AppSourceKind::package)
                places[app.path] = {.program = "/usr/bin/" + app.bundleID.value_or("viewer"), .package = {}};
            else if (app.kind == AppSourceKind::manual && app.program)
                places[app.path] = {.program = *app.program, .package = {}};
        return places;
    };
    f->model = std::make_unique<ApplicationsModel>(*f->session, &f->review, std::move(d));
    ApplicationsModel& model = *f->model;
    model.setRunning(true);
    // The app list has to be loaded before anything below scans or selects.
    test::runUntil([&] { return !model.isLoadingApps() && !model.isBusy(); });
    if (shot == Shot::scanning) {
        f->session->scan();
        // Waits only for the scan to begin; waiting for a result would lose the state to be shown.
        test::runUntil([&] { return f->session->phase() == ScanSession::Phase::scanning; });
    }
    // The shots left out are beforeScan, scanning and empty, which have to show the screen without
    // a finished scan.
    if (shot == Shot::measured || shot == Shot::noMatch || shot == Shot::outcome || shot == Shot::denied ||
        shot == Shot::packageUninstall || shot == Shot::longNames) {
        f->session->scan();
        test::runUntil([&] { return f->session->hasResult() && test::settled(*f->session); });
        // Footprints are worked out from the scan's result, so this wait comes after the one for
        // the session and before an app is selected.
        test::runUntil([&] { return model.hasCurrentFootprints() && !model.isBusy(); });
        // Without a name the first app in the model's own order is selected. A name must match
        // exactly: one that matches no app selects nothing, and the shot would then lack its card.
        for (const InstalledApp& app : model.apps())
            if (selected.empty() ? &app == &model.apps().front() : app.name == selected)
                model.setSelection(app.path);
    }
    if (shot == Shot::longNames) {
        // The running set read again now the apps are known: the package app runs.
        model.refreshRunningNow();
        test::runUntil([&] { return !model.isBusy(); });
    }
    if (shot == Shot::outcome && model.selection()) {
        // Uninstalled: Flatpak removed the app, and its data went to the Trash; its exported
        // data stayed, not selected.
        const std::string path = *model.selection();
        model.uninstall(path);
        test::runUntil([&] { return model.uninstalling().empty() && !model.isBusy(); });
        // Leaves out .local/share/org.example.Fake, which is why that data shows up as what
        // stayed.
        f->review.moved = {home + "/.var/app/org.example.Fake"};
        // Has to follow the change to `moved`, because the model reads the set again only when
        // told.
        f->review.watcher();
        test::runUntil([&] { return !model.isBusy(); });
    }
    if (shot == Shot::packageUninstall && model.selection()) {
        // Nothing is marked as moved afterwards, unlike in the outcome shot, so the card shows
        // what the uninstall itself led to.
        model.uninstall(*model.selection());
        test::runUntil([&] { return model.uninstalling().empty() && !model.isBusy(); });
    }
    model.setFilter(filter);
    // No app made above has "zzz" in its name, so the list comes out empty although apps exist.
    if (shot == Shot::noMatch)
        model.setSearch(QStringLiteral("zzz"));
    // Moves only the owning pointer; the model stays where it is on the heap, so the reference
    // returned below remains valid.
    kept.push_back(std::move(f));
    return model;
}

// The Loader stays inactive while `value` is null, so the screen is never created without a model.
#define APPS_SCREEN                                                                                          \
    "import QtQuick\nimport Kelvarin.Applications\n"                                                         \
    "Item { id: host; property var value: null\n"                                                            \
    "  Loader { anchors.fill: parent; active: host.value !== null\n"                                         \
    "    sourceComponent: ApplicationsScreen { model: host.value } } }\n"

// Setting the property activates the Loader, so code that looks for items inside the screen must
// call this first.
void hand(QObject* root, ApplicationsModel& model) {
    root->setProperty("value", QVariant::fromValue(&model));
}

// A registration holds the QML text and a prepare step that fills it. This one stops before any
// scan, so the apps are listed without measured footprints.
KELVARIN_SCREENSHOT({.view = "Applications",
                     .name = "before-scan",
                     .size = {1200, 760},
                     .qml = APPS_SCREEN,
                     .prepare = [](QObject* root) { hand(root, modelIn(Shot::beforeScan)); }});
KELVARIN_SCREENSHOT({.view = "Applications",
                     .name = "measured-card",
                     .size = {1200, 760},
                     .qml = APPS_SCREEN,
                     .prepare = [](QObject* root) { hand(root, modelIn(Shot::measured)); }});
// Here no app is installed at all, unlike no-match below, where a search hides the apps that are.
KELVARIN_SCREENSHOT({.view = "Applications",
                     .name = "empty-catalog",
                     .size = {1200, 760},
                     .qml = APPS_SCREEN,
                     .prepare = [](QObject* root) { hand(root, modelIn(Shot::empty)); }});
KELVARIN_SCREENSHOT({.view = "Applications",
                     .name = "no-match",
                     .size = {1200, 760},
                     .qml = APPS_SCREEN,
                     .prepare = [](QObject* root) { hand(root, modelIn(Shot::noMatch)); }});

KELVARIN_SCREENSHOT({.view = "Applications",
                     .name = "scanning",
                     .size = {1200, 760},
                     .qml = APPS_SCREEN,
                     .prepare = [](QObject* root) { hand(root, modelIn(Shot::scanning)); }});
// The smallest window, 1280 by 800: the screen beside the rail, under the toolbar, with names,
// versions and places as long as real ones.
#define APPS_SMALLEST_SCREEN                                                                                 \
    "import QtQuick\nimport Kelvarin.Applications\n"                                                         \
    "Item { id: host; property var value: null\n"                                                            \
    "  Loader { anchors.fill: parent; active: host.value !== null\n"                                         \
    "    sourceComponent: ApplicationsScreen { model: host.value; topInset: 62 } } }\n"
// Taking 88 from 1280 leaves a width of 1192 for the screen.
KELVARIN_SCREENSHOT({.view = "Applications",
                     .name = "smallest-window-package",
                     .size = {1280 - 88, 800},
                     .qml = APPS_SMALLEST_SCREEN,
                     .prepare = [](QObject* root) {
                         // The app with the longest version text, and the one whose package is
                         // reported as running.
                         hand(root, modelIn(Shot::longNames, "Openbox Configuration Manager"));
                     }});
KELVARIN_SCREENSHOT({.view = "Applications",
                     .name = "smallest-window-by-hand",
                     .size = {1280 - 88, 800},
                     .qml = APPS_SMALLEST_SCREEN,
                     .prepare = [](QObject* root) {
                         // The counterpart installed by hand, which shows a long program path
                         // under the home instead of one in /usr/bin.
                         hand(root, modelIn(Shot::longNames, "Sublime Text Build 4169 Development Channel"));
                     }});
// After the uninstall of a user Flatpak: the tool item gone, its data moved, the row's Trash badge.
KELVARIN_SCREENSHOT({.view = "Applications",
                     .name = "outcome-tool-gone",
                     .size = {1200, 760},
                     .qml = APPS_SCREEN,
                     .prepare = [](QObject* root) { hand(root, modelIn(Shot::outcome, "Fake Notes")); }});
// A scan denied the sandbox folder: the note and its read-permission link.
KELVARIN_SCREENSHOT({.view = "Applications",
                     .name = "card-read-permission",
                     .size = {1200, 760},
                     .qml = APPS_SCREEN,
                     .prepare = [](QObject* root) { hand(root, modelIn(Shot::denied, "Fake Notes")); }});
// Uninstall pressed on a package app with no data: the card says why nothing went to Review.
KELVARIN_SCREENSHOT({.view = "Applications",
                     .name = "card-package-nothing-added",
                     .size = {1200, 760},
                     .qml = APPS_SCREEN,
                     .prepare = [](QObject* root) {
                         // Text Viewer has no files apart from its desktop entry, so the uninstall
                         // finds no data to offer.
                         hand(root, modelIn(Shot::packageUninstall, "Text Viewer"));
                     }});
// The sort menu open over the list.
KELVARIN_SCREENSHOT({.view = "Applications",
                     .name = "controls-sort-menu",
                     .size = {1200, 760},
                     .qml = APPS_SCREEN,
                     .prepare = [](QObject* root) {
                         hand(root, modelIn(Shot::measured, "Tool"));
                         // Searched only after hand(), which creates the screen. If either object
                         // is not found the picture is still taken, only with the menu closed.
                         if (auto* button = root->findChild<QObject*>("sortMenuButton"))
                             if (auto* menu = button->findChild<QObject*>("sortMenu"))
                                 QMetaObject::invokeMethod(menu, "open");
                     }});
// A ".app" folder dropped: the dialog with the model's message.
KELVARIN_SCREENSHOT({.view = "Applications",
                     .name = "refused-drop",
                     .size = {1200, 760},
                     .qml = APPS_SCREEN,
                     .prepare = [](QObject* root) {
                         // No scan is needed here, since the refusal depends on the dropped path
                         // alone.
                         ApplicationsModel& model = modelIn(Shot::beforeScan);
                         hand(root, model);
                         // The message is optional: without one, the property below is left alone
                         // and no dialog appears.
                         const auto message = model.addDropped("/home/u/Downloads/Other.app");
                         if (auto* screen = root->findChild<QObject*>("applicationsScreen");
                             screen && message)
                             screen->setProperty("refusedMessage", *message);
                     }});

// The card's small pieces alone: every tag, the legend of all six, a bar; the uninstall control in
// each of its states, the preview and the outcome; an app icon, its placeholder and the tray's
// owner icon beside the initial it falls back to.
#define APPS_PARTS(body)                                                                                     \
    "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Applications\nimport Kelvarin.Review\n"            \
    "Rectangle { id: host; property var value: null; property var tags: []\n"                                \
    "  Scheme.forced: Scheme.Dark; color: Scheme.palette.neutral.step1\n"                                    \
    "  Loader { anchors.fill: parent; anchors.margins: 24; active: host.value !== null\n"                    \
    "    sourceComponent: Column { spacing: 18\n" body " } } }\n"

// Turns the look of each tag kind into a map that QML can read. It goes through the enum's own
// name table, so a kind added there appears in the shot without a change here.
QVariantList allTags() {
    QVariantList tags;
    for (const auto& entry : enumNames<TagKind>) {
        const TagAppearance look = AppVisuals::appearance(entry.value);
        tags.push_back(QVariantMap{
            {"symbol", look.symbol}, {"label", look.label}, {"color", look.color}, {"help", look.help}});
    }
    return tags;
}

// The bar's last segment has 0 bytes, which covers the case of a part with nothing in it.
KELVARIN_SCREENSHOT(
    {.view = "Applications",
     .name = "tag-legend-bar",
     .size = {900, 420},
     .qml = APPS_PARTS(
         "Row { spacing: 8\n"
         "  Repeater { model: host.tags\n"
         "    AppTag { required property var modelData; symbol: modelData.symbol; label: modelData.label\n"
         "             colorName: modelData.color; help: modelData.help } } }\n"
         "FootprintLegend { kinds: host.tags }\n"
         "FootprintBar { width: 600; model: host.value\n"
         "  segments: [{color: \"category:applications\", bytes: 5200000}, {color: \"category:appData\", "
         "bytes: "
         "1900000},\n"
         "             {color: \"category:system\", bytes: 600000}, {color: \"neutral:9\", bytes: 0}] }\n"),
     .prepare = [](QObject* root) {
         // Set before the model, so the tags are already there when the Loader creates the
         // content. The parts need a model that is not null but none of its apps, hence the empty
         // shot.
         root->setProperty("tags", allTags());
         hand(root, modelIn(Shot::empty));
     }});

// No uninstall runs here: each state is written into the QML by hand. The figures agree with those
// of Fake Notes: 5.2 + 1.3 = 6.5 MB goes, 600 KB stays, and 6.5 of 7.1 is the fraction 0.92.
KELVARIN_SCREENSHOT(
    {.view = "Applications",
     .name = "uninstall-views",
     .size = {900, 620},
     .qml = APPS_PARTS(
         "UninstallControl { values: ({step: \"system\", systemHelp: \"Part of the system\"}) }\n"
         "UninstallControl { values: ({step: \"scanFirst\"}) }\n"
         "UninstallControl { values: ({step: \"uninstall\", chip: true, chipHelp: \"Installed for all "
         "users\"}) }\n"
         "UninstallControl { values: ({step: \"uninstall\", uninstalling: true}) }\n"
         "UninstallControl { values: ({step: \"uninstall\", inReview: true}) }\n"
         "UninstallPreview { width: 600; model: host.value; goesText: \"6.5 MB\"; staysText: \"600 KB\"\n"
         "  segments: [{color: \"category:applications\", bytes: 5200000}, {color: \"category:appData\", "
         "bytes: "
         "1300000},\n"
         "             {color: \"category:appData@0.25\", bytes: 600000}] }\n"
         "UninstallOutcomeView { width: 700; values: ({movedText: \"6.5 MB\", fraction: 0.92, staysText: "
         "\"600 "
         "KB\",\n"
         "  rows: [{color: \"category:appData\", title: \"App Data\", symbol: \"chevron.right\", reason: "
         "\"Not "
         "selected\", sizeText: \"600 KB\"}]}) }\n"),
     .prepare = [](QObject* root) { hand(root, modelIn(Shot::empty)); }});

// What stayed, with the longest reasons and titles the rows can hold: at the card's width in the
// smallest window (1280 by 800) and narrower, each reason elides at least 8 pt after its title.
#define OUTCOME_LONGEST(width)                                                                               \
    "UninstallOutcomeView { width: " width "; values: ({movedText: \"1,023.9 MB\", fraction: 0.35, "         \
    "staysText: \"999.99 GB\",\n"                                                                            \
    "  rows: [{color: \"category:applications\", title: \"The App\", symbol: \"lock.fill\", reason: "        \
    "\"Installed by hand: KELVARIN cannot tell which files are its own\", sizeText: \"999.99 GB\"},\n"       \
    "    {color: \"category:appData\", title: \"Sandbox data\", symbol: \"lock.fill\", reason: "             \
    "\"Installed by snapd: remove it with `snap remove` (needs an administrator); snapd keeps a snapshot "   \
    "of its data for 31 days\", sizeText: \"1,023.9 MB\"},\n"                                                \
    "    {color: \"category:appData@0.6\", title: \"Preferences\", symbol: \"lock.fill\", reason: "          \
    "\"Installed for all users: remove it in the software manager (needs an administrator)\", sizeText: "    \
    "\"888.8 KB\"},\n"                                                                                       \
    "    {color: \"category:system\", title: \"Caches\", symbol: \"chevron.right\", reason: \"Not "          \
    "selected\", sizeText: \"4 KB\"}]}) }\n"
// Shows the same rows at two widths, 654 and 480, one above the other. It needs no model and so
// has no prepare step.
KELVARIN_SCREENSHOT({.view = "Applications",
                     .name = "outcome-longest-reasons",
                     .size = {760, 440},
                     .qml = "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Applications\n"
                            "Rectangle { color: Scheme.palette.neutral.step1\n"
                            "  Column { x: 24; y: 24; spacing: 18\n" OUTCOME_LONGEST("654")
                                OUTCOME_LONGEST("480") " } }\n"});

// Each picture appears at two sizes, once from a file that exists and once from one that does not.
KELVARIN_SCREENSHOT(
    {.view = "Applications",
     .name = "icons",
     .size = {520, 200},
     .qml = APPS_PARTS("Row { spacing: 16\n"
                       "  AppIcon { side: 64; source: host.value.iconSource }\n"
                       "  AppIcon { side: 64; source: host.value.missingSource }\n"
                       "  AppIcon { side: 38; source: host.value.iconSource }\n"
                       "  AppIcon { side: 38; source: host.value.missingSource } }\n"
                       "Row { spacing: 16\n"
                       "  ItemIcon { side: 32; symbol: \"folder\"; ownerName: \"Fake Notes\"; ownerIcon: "
                       "host.value.iconSource }\n"
                       "  ItemIcon { side: 32; symbol: \"folder\"; ownerName: \"Hand Tool\"; ownerIcon: "
                       "host.value.missingSource } }\n"),
     .prepare = [](QObject* root) {
         // Static so that the folder with the picture outlives this function, as the icons may be
         // loaded after it returns.
         static test::TempTree tree;
         InstalledApp shown{.path = tree.path("app/Shown.AppImage").string(), .name = "Shown"};
         shown.icon = iconFile(tree, "icons/shown.png", Qt::darkYellow);
         InstalledApp missing{.path = tree.path("app/Missing.AppImage").string(), .name = "Missing"};
         // This file is never created, which is what brings up the placeholder and the owner's
         // initial.
         missing.icon = tree.path("icons/none.png").string();
         // The registry has to know both apps before the sources below are set, because a source
         // carries only the app's path.
         AppIconRegistry::shared().remember({shown, missing});
         // A plain map takes the place of the model here, since these parts read nothing but the
         // two sources; setting it activates the Loader as hand() does.
         root->setProperty("value",
                           QVariantMap{{"iconSource", FileIconProvider::appSource(shown.path)},
                                       {"missingSource", FileIconProvider::appSource(missing.path)}});
     }});

// The card of each kind of application: what goes and how the rest is removed.
#define APPS_CARD(caseName, appName)                                                                         \
    KELVARIN_SCREENSHOT({.view = "Applications",                                                             \
                         .name = caseName,                                                                   \
                         .size = {1200, 760},                                                                \
                         .qml = APPS_SCREEN,                                                                 \
                         .prepare = [](QObject* root) { hand(root, modelIn(Shot::measured, appName)); }});
// The second argument must be the exact name given to the app in modelIn(); otherwise no app is
// selected and no card is shown.
APPS_CARD("card-flatpak-user", "Fake Notes")
APPS_CARD("card-flatpak-system", "Editor")
APPS_CARD("card-appimage", "Tool")
APPS_CARD("card-package", "Text Viewer")
APPS_CARD("card-base-package", "Settings")
APPS_CARD("card-manual", "Hand Tool")

// Each filter chip on.
#define APPS_FILTER(caseName, chip)                                                                          \
    KELVARIN_SCREENSHOT({.view = "Applications",                                                             \
                         .name = caseName,                                                                   \
                         .size = {1200, 760},                                                                \
                         .qml = APPS_SCREEN,                                                                 \
                         .prepare = [](QObject* root) { hand(root, modelIn(Shot::measured, {}, chip)); }});
APPS_FILTER("filter-applications", ApplicationsFilter::applications)
APPS_FILTER("filter-user", ApplicationsFilter::user)
APPS_FILTER("filter-system", ApplicationsFilter::system)
APPS_FILTER("filter-running", ApplicationsFilter::running)

} // namespace
