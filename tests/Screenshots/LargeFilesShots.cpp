#include "Features/LargeFiles/LargeFilesModel.h"
#include "Features/LargeFiles/LargeFilesSection.h"
#include "Features/Resources/UserDefaults.h"
#include "tests/QtSupport/QtTestApp.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Rules/RulesTreeFixture.h"
#include "tests/Screenshots/ScreenshotCase.h"

#include <QDir>

namespace {

// The Large Files content is always dark, on neutral step 1.
#define LARGE_FILES_HOST(content)                                                                            \
    "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.LargeFiles\n"                                      \
    "Rectangle { Scheme.forced: Scheme.Dark; color: Scheme.palette.neutral.step1\n" content "\n}\n"

KELVARIN_SCREENSHOT(
    {.view = "LargeFiles",
     .name = "badges",
     .size = {360, 300},
     .qml = LARGE_FILES_HOST("Column { x: 20; y: 20; spacing: 8\n"
                             " LargeFileStatusBadge { status: \"managed\"; detail: \"Photos\" }\n"
                             " LargeFileStatusBadge { status: \"managed\" }\n"
                             " LargeFileStatusBadge { status: \"covered\"; detail: \"node.npm-cache\" }\n"
                             " LargeFileStatusBadge { status: \"outsideHome\" }\n"
                             " LargeFileStatusBadge { status: \"otherDisk\"; detail: \"Backup\" }\n"
                             " LargeFileStatusBadge { status: \"cloud\" }\n"
                             " LargeFileStatusBadge { status: \"appData\" }\n"
                             " LargeFileStatusBadge { status: \"checking\" }\n"
                             " LargeFileStatusBadge { status: \"inReview\" }\n"
                             " LargeFileStatusBadge { status: \"available\" } }")});

KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "chips-all-off",
                     .size = {1000, 70},
                     .qml = LARGE_FILES_HOST("LargeFilesChips { x: 20; y: 20 }")});
KELVARIN_SCREENSHOT(
    {.view = "LargeFiles",
     .name = "chips-two-on",
     .size = {1000, 70},
     .qml = LARGE_FILES_HOST("LargeFilesChips { x: 20; y: 20; chips: [\"videos\", \"downloads\"] }")});

// A startup disk of hand-made files, scanned once (or never, for the gate), and its Large Files
// model with every status.
struct Fixture {
    std::unique_ptr<kelvarin::ScanSessions> sessions;
    std::unique_ptr<QSettings> defaults;
    std::unique_ptr<kelvarin::LargeFilesModel> model;
};

std::unique_ptr<Fixture> makeFixture(bool scanned, const char* name) {
    using namespace kelvarin;
    constexpr std::int64_t MB = 1'000'000;
    auto made = std::make_unique<Fixture>();
    test::RulesTreeFixture fixture("/");
    fixture.file("home/ann/Movies/Trips/Iceland 2023.mov", 4'200 * MB, 1'650'000'000)
        .file("home/ann/Downloads/debian-12.5.0-amd64-DVD-1.iso", 3'900 * MB, 1'700'000'000)
        .file("home/ann/VMs/Windows.utm/disk.img", 3'100 * MB, 1'690'000'000)
        .file("home/ann/Movies/Wedding.mp4", 2'300 * MB, 1'500'000'000)
        .file("home/ann/Pictures/Panorama.tiff", 1'200 * MB, 1'610'000'000)
        .file("home/ann/Documents/Scans/archive-2019.pdf", 820 * MB, 1'560'000'000)
        .file("home/ann/.local/share/Steam/game.pak", 760 * MB, 1'720'000'000)
        .file("home/ann/Music/Live set.flac", 610 * MB, 1'580'000'000)
        .file("home/ann/Backups/photos-backup.zip", 540 * MB, 1'600'000'000)
        .file("home/ann/Downloads/firmware.dmg", 480 * MB, 1'690'000'000)
        .file("opt/toolchain/sdk.tar", 410 * MB, 1'600'000'000)
        .file("home/ann/Movies/Clip.mkv", 300 * MB, 1'400'000'000)
        .file("home/ann/Pictures/Scan.png", 180 * MB, 1'690'000'000)
        .file("home/ann/Documents/Thesis.docx", 120 * MB, 1'300'000'000);
    const ScanTree tree = fixture.build();
    RuleSet rules;
    rules.home = "/home/ann";
    auto deps = ScanSession::Dependencies::production("/", rules);
    deps.quick.reset();
    deps.readCapacity = [](const std::string&) { return std::optional<VolumeCapacity>(); };
    deps.scan = [tree](const ScanConfiguration&, const auto&, std::stop_token) {
        ScanResult result;
        result.tree = tree;
        return result;
    };
    auto startup =
        std::make_shared<ScanSession>("/", rules, InactivityPolicy{}, IgnoredFolders{}, std::move(deps));
    ScopeCoverage coverage;
    coverage.mountPoints = [] { return std::vector<std::string>{"/"}; };
    made->sessions = std::make_unique<ScanSessions>(
        startup, std::make_unique<VolumeMonitor>([] { return std::vector<MountedVolume>{}; }, false),
        coverage,
        [](const std::string& root) { return std::shared_ptr<ScanSession>(test::makeSession(root)); });
    made->defaults = UserDefaults::open(QDir::temp().filePath(QString::fromLatin1(name)));
    made->defaults->clear();
    LargeFilesModel::Dependencies modelDeps;
    modelDeps.standard = [] { return LargeFilesFilter::standard(ByteUnits::decimal); };
    modelDeps.now = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1'735'000'000)); };
    modelDeps.reader = [](const std::string& path) {
        LargeFileMetadata facts;
        facts.hasHardLinks = path.ends_with(".zip");
        facts.isCloud = path.ends_with(".pdf");
        return facts;
    };
    made->model =
        std::make_unique<LargeFilesModel>(*made->sessions, nullptr, *made->defaults, std::move(modelDeps));
    LargeFilesFilter filter = made->model->filter();
    filter.scope = LargeFilesFilter::Scope::disk();
    made->model->setFilter(filter);
    made->model->setRunning(true);
    if (scanned) {
        startup->startFullScan();
        test::runUntil([&] { return made->model->isCurrent() && !made->model->isBusy(); });
    }
    return made;
}

kelvarin::LargeFilesModel& fixtureModel() {
    static const auto fixture = makeFixture(true, "kelvarin-shots-large-files.json");
    return *fixture->model;
}

kelvarin::LargeFilesModel& idleModel() {
    static const auto fixture = makeFixture(false, "kelvarin-shots-large-files-idle.json");
    return *fixture->model;
}

// The fixture model in its standard state, with the given kind chips and maximum.
kelvarin::LargeFilesModel& shownModel(const QStringList& chips = {},
                                      std::optional<std::int64_t> maximum = std::nullopt) {
    auto& model = fixtureModel();
    model.setChecked({});
    model.setRefusedFolder(std::nullopt);
    kelvarin::LargeFilesFilter filter = model.filter();
    filter.maximum = maximum;
    filter.units = kelvarin::ByteUnits::decimal;
    filter.threshold = kelvarin::LargeFilesFilter::standardThreshold;
    model.setFilter(filter);
    model.setChipKeys(chips);
    return model;
}

void listWith(QObject* root, bool checked) {
    auto& model = shownModel();
    if (checked) {
        model.setRowChecked(0, true);
        model.setRowChecked(1, true);
    }
    model.selectRow(1);
    root->setProperty("filesModel", QVariant::fromValue(&model));
}

#define LIST_HOST                                                                                            \
    LARGE_FILES_HOST(                                                                                        \
        "id: host\n property LargeFilesModel filesModel: null\n"                                             \
        "Loader { anchors.fill: parent; anchors.margins: 12; active: host.filesModel !== null; "             \
        "sourceComponent: LargeFilesList { largeFiles: host.filesModel } }")

KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "list-every-status",
                     .size = {1100, 560},
                     .qml = LIST_HOST,
                     .prepare = [](QObject* root) { listWith(root, false); }});
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "list-picked",
                     .size = {1100, 560},
                     .qml = LIST_HOST,
                     .prepare = [](QObject* root) { listWith(root, true); }});

// A part of the section over the fixture model: `section` is its LargeFilesSection.
#define SECTION_HOST(content)                                                                                \
    LARGE_FILES_HOST(                                                                                        \
        "id: host\n property LargeFilesModel filesModel: null\n"                                             \
        "LargeFilesSection { id: filesSection; model: host.filesModel }\n"                                   \
        "Loader { anchors.fill: parent; anchors.margins: 16; active: host.filesModel !== null; "             \
        "sourceComponent: " content " }")

void withModel(QObject* root, kelvarin::LargeFilesModel& model) {
    root->setProperty("filesModel", QVariant::fromValue(&model));
}

KELVARIN_SCREENSHOT(
    {.view = "LargeFiles",
     .name = "header-wide",
     .size = {1280, 260},
     .qml = SECTION_HOST("Item { LargeFilesHeader { width: parent.width; section: filesSection } }"),
     .prepare = [](QObject* root) { withModel(root, shownModel()); }});
KELVARIN_SCREENSHOT(
    {.view = "LargeFiles",
     .name = "header-narrow",
     .size = {760, 320},
     .qml = SECTION_HOST("Item { LargeFilesHeader { width: parent.width; section: filesSection } }"),
     .prepare = [](QObject* root) { withModel(root, shownModel()); }});
KELVARIN_SCREENSHOT(
    {.view = "LargeFiles",
     .name = "strip-3-rows",
     .size = {1100, 140},
     .qml =
         SECTION_HOST("Item { LargeFilesStrip { width: parent.width; height: 104; section: filesSection } }"),
     .prepare = [](QObject* root) { withModel(root, shownModel({"videos"})); }});
KELVARIN_SCREENSHOT(
    {.view = "LargeFiles",
     .name = "strip-14-rows",
     .size = {1100, 140},
     .qml =
         SECTION_HOST("Item { LargeFilesStrip { width: parent.width; height: 104; section: filesSection } }"),
     .prepare = [](QObject* root) { withModel(root, shownModel()); }});

// The inspector of one fixture row, chosen by its name.
void inspectorOf(QObject* root, const char* name) {
    auto& model = shownModel();
    for (std::size_t i = 0; i < model.rows().size(); ++i) {
        if (model.rows()[i].file->name == name)
            model.selectRow(static_cast<int>(i));
    }
    withModel(root, model);
}

#define INSPECTOR_HOST                                                                                       \
    SECTION_HOST("Item { LargeFileInspector { height: parent.height; row: filesSection.selectedRow; "        \
                 "sizeTooltip: filesSection.selectedSizeTooltip } }")

KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "inspector-video",
                     .size = {340, 560},
                     .qml = INSPECTOR_HOST,
                     .prepare = [](QObject* root) { inspectorOf(root, "Iceland 2023.mov"); }});
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "inspector-package",
                     .size = {340, 560},
                     .qml = INSPECTOR_HOST,
                     .prepare = [](QObject* root) { inspectorOf(root, "Windows.utm"); }});
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "inspector-cloud",
                     .size = {340, 560},
                     .qml = INSPECTOR_HOST,
                     .prepare = [](QObject* root) { inspectorOf(root, "archive-2019.pdf"); }});

// The whole section as the window shows it.
#define SCREEN_HOST                                                                                          \
    "import QtQuick\nimport Kelvarin.LargeFiles\n"                                                           \
    "Item { id: host\n property LargeFilesModel filesModel: null\n"                                          \
    "Loader { anchors.fill: parent; active: host.filesModel !== null; "                                      \
    "sourceComponent: LargeFilesScreen { model: host.filesModel } } }"

KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "section-list",
                     .size = {1280, 800},
                     .qml = SCREEN_HOST,
                     .prepare = [](QObject* root) {
                         auto& model = shownModel();
                         model.selectRow(0);
                         model.setRowChecked(1, true);
                         withModel(root, model);
                     }});
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "section-no-match",
                     .size = {1280, 800},
                     .qml = SCREEN_HOST,
                     .prepare = [](QObject* root) { withModel(root, shownModel({}, 1'000'000)); }});
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "gate-idle",
                     .size = {1280, 800},
                     .qml = SCREEN_HOST,
                     .prepare = [](QObject* root) { withModel(root, idleModel()); }});
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "gate-locked-card",
                     .size = {1280, 800},
                     .qml = LARGE_FILES_HOST("LargeFilesLockedGate { anchors.fill: parent; "
                                             "section: LargeFilesSection {} }")});
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "sleeping-blocks-locked",
                     .size = {900, 560},
                     .qml = LARGE_FILES_HOST("SleepingBlocksView { anchors.fill: parent; progress: 0.5; "
                                             "isLocked: true; isLive: false }")});
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "message-empty",
                     .size = {900, 400},
                     .qml = "import QtQuick\nimport Kelvarin.HUD\nimport Kelvarin.Developer\n"
                            "Rectangle { Scheme.forced: Scheme.Dark; color: Scheme.palette.neutral.step1\n"
                            "DeveloperMessage { anchors.fill: parent; symbol: \"doc.badge.ellipsis\"; "
                            "title: \"No files over 100 MB\"; "
                            "detail: \"The scan was stopped, so some folders were not looked at.\" } }"});
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "sheet-decimal",
                     .size = {600, 360},
                     .qml = SECTION_HOST("Item { LargeFilesThresholdSheet { section: filesSection; "
                                         "Component.onCompleted: Qt.callLater(open) } }"),
                     .prepare = [](QObject* root) { withModel(root, shownModel()); }});
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "folder-alert",
                     .size = {600, 360},
                     .qml = SECTION_HOST("Item { LargeFilesRefusedAlert { section: filesSection } }"),
                     .prepare = [](QObject* root) {
                         auto& model = shownModel();
                         model.setRefusedFolder(std::string("/media/ann/Backup/Photos"));
                         withModel(root, model);
                     }});
KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "toolbar",
                     .size = {400, 80},
                     .qml = SECTION_HOST("Item { LargeFilesToolbar { section: filesSection } }"),
                     .prepare = [](QObject* root) { withModel(root, shownModel()); }});

// The toolbar with one of its menus open.
void menuOpen(QObject* root, const char* menu) {
    withModel(root, shownModel());
    if (QObject* found = kelvarin::test::findNamed(root, QString::fromLatin1(menu)))
        QMetaObject::invokeMethod(found, "clicked");
}

#define MENU_SHOT(shotName, menu)                                                                            \
    KELVARIN_SCREENSHOT({.view = "LargeFiles",                                                               \
                         .name = shotName,                                                                   \
                         .size = {420, 440},                                                                 \
                         .qml = SECTION_HOST("Item { LargeFilesToolbar { section: filesSection } }"),        \
                         .prepare = [](QObject* root) { menuOpen(root, menu); }})

MENU_SHOT("menu-size", "sizeMenu");
MENU_SHOT("menu-age", "ageMenu");
MENU_SHOT("menu-place", "placeMenu");

KELVARIN_SCREENSHOT({.view = "LargeFiles",
                     .name = "sheet-binary",
                     .size = {600, 360},
                     .qml = SECTION_HOST("Item { LargeFilesThresholdSheet { section: filesSection; "
                                         "Component.onCompleted: Qt.callLater(open) } }"),
                     .prepare = [](QObject* root) {
                         auto& model = shownModel();
                         kelvarin::LargeFilesFilter filter = model.filter();
                         filter.units = kelvarin::ByteUnits::binary;
                         filter.threshold = 104'857'600;
                         model.setFilter(filter);
                         withModel(root, model);
                     }});

// The gate before a scan without Full Disk Access (an injected probe): the alert, the locked
// chip and the locked zone of the blocks.
KELVARIN_SCREENSHOT(
    {.view = "LargeFiles",
     .name = "gate-idle-locked",
     .size = {1280, 800},
     .qml = SECTION_HOST("Item { LargeFilesGate { anchors.fill: parent; section: filesSection } }"),
     .prepare = [](QObject* root) {
         withModel(root, idleModel());
         if (auto* section = root->findChild<kelvarin::LargeFilesSection*>())
             section->setAccess({.canRead = [] { return false; }});
     }});

} // namespace
