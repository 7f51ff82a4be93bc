#include "Features/LargeFiles/LargeFilesModel.h"
#include "Features/Resources/UserDefaults.h"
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

// A startup disk of hand-made files, scanned once, and its Large Files model with every status.
kelvarin::LargeFilesModel& fixtureModel() {
    using namespace kelvarin;
    constexpr std::int64_t MB = 1'000'000;
    static std::unique_ptr<ScanSessions> sessions;
    static std::unique_ptr<QSettings> defaults;
    static std::unique_ptr<LargeFilesModel> model;
    if (model)
        return *model;
    test::RulesTreeFixture fixture("/");
    fixture.file("home/ann/Movies/Trips/Iceland 2023.mov", 4'200 * MB, 1'650'000'000)
        .file("home/ann/Downloads/debian-12.5.0-amd64-DVD-1.iso", 3'900 * MB, 1'700'000'000)
        .file("home/ann/VMs/Windows.utm/disk.img", 3'100 * MB, 1'690'000'000)
        .file("home/ann/Documents/Scans/archive-2019.pdf", 820 * MB, 1'560'000'000)
        .file("home/ann/.local/share/Steam/game.pak", 760 * MB, 1'720'000'000)
        .file("home/ann/Backups/photos-backup.zip", 540 * MB, 1'600'000'000)
        .file("opt/toolchain/sdk.tar", 410 * MB, 1'600'000'000);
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
    sessions = std::make_unique<ScanSessions>(
        startup, std::make_unique<VolumeMonitor>([] { return std::vector<MountedVolume>{}; }, false),
        coverage,
        [](const std::string& root) { return std::shared_ptr<ScanSession>(test::makeSession(root)); });
    defaults = UserDefaults::open(QDir::temp().filePath(QStringLiteral("kelvarin-shots-large-files.json")));
    LargeFilesModel::Dependencies modelDeps;
    modelDeps.standard = [] { return LargeFilesFilter::standard(ByteUnits::decimal); };
    modelDeps.now = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1'735'000'000)); };
    modelDeps.reader = [](const std::string& path) {
        LargeFileMetadata facts;
        facts.hasHardLinks = path.ends_with(".zip");
        facts.isCloud = path.ends_with(".pdf");
        return facts;
    };
    model = std::make_unique<LargeFilesModel>(*sessions, nullptr, *defaults, std::move(modelDeps));
    LargeFilesFilter filter = model->filter();
    filter.scope = LargeFilesFilter::Scope::disk();
    model->setFilter(filter);
    model->setRunning(true);
    startup->startFullScan();
    test::runUntil([&] { return model->isCurrent() && !model->isBusy(); });
    return *model;
}

void listWith(QObject* root, bool checked) {
    auto& model = fixtureModel();
    model.setChecked({});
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

} // namespace
