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

ApplicationsModel& modelIn(Shot shot) {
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
        if (!model.apps().empty())
            model.setSelection(model.apps().front().path);
    }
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

} // namespace
