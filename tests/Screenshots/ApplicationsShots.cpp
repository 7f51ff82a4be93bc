#include "Features/Applications/ApplicationsModel.h"
#include "Rules/LinuxPlaces.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Screenshots/ScreenshotCase.h"
#include "tests/Support/TempTree.h"

#include <QVariant>

#include <unistd.h>

namespace {

using namespace kelvarin;

class ShotReview final : public ApplicationsReview {
public:
    std::set<std::string> moved;
    const std::set<std::string>& movedPaths() const override { return moved; }
    std::unordered_set<std::string> itemPaths() const override { return {}; }
    void addItems(const std::vector<ReviewItem>&) override {}
    void openTray() override {}
    void watch(QObject*, std::function<void()>) override {}
};

enum class Shot { beforeScan, measured, empty, noMatch };

struct AppsFixture {
    test::TempTree tree;
    std::string home = tree.folder("home").string();
    ShotReview review;
    std::unique_ptr<ScanSession> session;
    std::unique_ptr<ApplicationsModel> model;
};

std::string appImageBytes(std::size_t size) {
    std::string bytes = "\x7F"
                        "ELF";
    bytes.append(4, '\x02');
    bytes += "AI\x02";
    bytes.resize(size, '\0');
    return bytes;
}

ApplicationsModel& modelIn(Shot shot, const std::string& selected = {},
                           ApplicationsFilter filter = ApplicationsFilter::all) {
    static std::vector<std::unique_ptr<AppsFixture>> kept;
    auto f = std::make_unique<AppsFixture>();
    const std::string home = f->home;
    std::vector<InstalledApp> apps;
    if (shot != Shot::empty) {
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
        f->tree.file("home/.cache/tool/blob", 900'000);
        f->tree.file("home/.config/tool/settings.ini", 4'000);
        add("Editor", AppSourceKind::flatpakSystem, InstalledApp::Source::applications,
            f->tree.folder("home/flatpak/app/org.example.Editor/x86_64/stable").string(),
            "org.example.Editor", "45.1");
        f->tree.file("home/.var/app/org.example.Editor/data.db", 2'400'000);
        add("Text Viewer", AppSourceKind::package, InstalledApp::Source::applications,
            f->tree.text("home/share/applications/viewer.desktop", "[Desktop Entry]\n").string(), "viewer",
            "1.4");
        add("Fake Notes", AppSourceKind::flatpakUser, InstalledApp::Source::user,
            f->tree.folder("home/.local/share/flatpak/app/org.example.Fake/x86_64/stable").string(),
            "org.example.Fake", "3.2");
        apps.back().ref = "app/org.example.Fake/x86_64/stable";
        apps.back().desktopID = "org.example.Fake";
        f->tree.file("home/.local/share/flatpak/app/org.example.Fake/x86_64/stable/files/bin/fake",
                     5'200'000);
        f->tree.file("home/.var/app/org.example.Fake/config/notes.db", 1'300'000);
        f->tree.file("home/.local/share/org.example.Fake/index", 600'000);
        add("Hand Tool", AppSourceKind::manual, InstalledApp::Source::user,
            f->tree.text("home/.local/share/applications/hand.desktop", "[Desktop Entry]\n").string(), "hand",
            std::nullopt);
        add("Settings", AppSourceKind::basePackage, InstalledApp::Source::system,
            f->tree.text("home/share/applications/org.example.Settings.desktop", "[Desktop Entry]\n")
                .string(),
            "org.example.Settings", "45");
    }
    const RuleSet rules = RuleSet::builtIn(home, std::nullopt).withLinuxPlaces(XdgBases{});
    ScanSession::Dependencies deps = ScanSession::Dependencies::production(home, rules);
    deps.quick.reset();
    f->session =
        std::make_unique<ScanSession>(home, rules, InactivityPolicy{}, IgnoredFolders{}, std::move(deps));
    ApplicationsModel::Dependencies d;
    d.discover = [apps] { return apps; };
    d.runningMarkers = [] { return std::set<std::string>{"org.example.Editor"}; };
    d.removal = AppRemoval{.home = home, .user = ::geteuid(), .packageOwns = {}, .installations = {}};
    f->model = std::make_unique<ApplicationsModel>(*f->session, &f->review, std::move(d));
    ApplicationsModel& model = *f->model;
    model.setRunning(true);
    test::runUntil([&] { return !model.isLoadingApps() && !model.isBusy(); });
    if (shot == Shot::measured || shot == Shot::noMatch) {
        f->session->scan();
        test::runUntil([&] { return f->session->hasResult() && test::settled(*f->session); });
        test::runUntil([&] { return model.hasCurrentFootprints() && !model.isBusy(); });
        for (const InstalledApp& app : model.apps())
            if (selected.empty() ? &app == &model.apps().front() : app.name == selected)
                model.setSelection(app.path);
    }
    model.setFilter(filter);
    if (shot == Shot::noMatch)
        model.setSearch(QStringLiteral("zzz"));
    kept.push_back(std::move(f));
    return model;
}

#define APPS_SCREEN                                                                                          \
    "import QtQuick\nimport Kelvarin.Applications\n"                                                         \
    "Item { id: host; property var value: null\n"                                                            \
    "  Loader { anchors.fill: parent; active: host.value !== null\n"                                         \
    "    sourceComponent: ApplicationsScreen { model: host.value } } }\n"

void hand(QObject* root, ApplicationsModel& model) {
    root->setProperty("value", QVariant::fromValue(&model));
}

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

// The card of each kind of application: what goes and how the rest is removed.
#define APPS_CARD(caseName, appName)                                                                         \
    KELVARIN_SCREENSHOT({.view = "Applications",                                                             \
                         .name = caseName,                                                                   \
                         .size = {1200, 760},                                                                \
                         .qml = APPS_SCREEN,                                                                 \
                         .prepare = [](QObject* root) { hand(root, modelIn(Shot::measured, appName)); }});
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
