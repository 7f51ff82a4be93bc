#include "Features/SystemCleanup/SystemCleanupModel.h"
#include "Features/SystemCleanup/SystemCleanupTexts.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Screenshots/ScreenshotCase.h"
#include "tests/Support/TempTree.h"

#include <QStringList>
#include <QVariant>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using namespace kelvarin;

enum class SystemState { idle, scanning, page, nothing, snapshots };

struct SystemCleanupFixture {
    test::TempTree tree;
    std::unique_ptr<ScanSession> session;
    std::unique_ptr<SystemCleanupModel> model;
};

// A Linux home with Chrome's and Firefox's caches, other caches and an old package in Downloads.
void fillSystemHome(test::TempTree& tree) {
    tree.file("home/.cache/google-chrome/Default/Cache/data_1", 3'400'000);
    tree.file("home/.cache/mozilla/firefox/p.default/cache2/entries/a", 1'800'000);
    tree.file("home/.cache/thumbnails/large/a.png", 1'200'000);
    tree.file("home/.cache/fontconfig/cache-1", 1'100'000);
    tree.file("home/Downloads/tool_1.0_amd64.deb", 5'200'000);
    tree.setModificationTime("home/Downloads/tool_1.0_amd64.deb", 1'600'000'000);
}

// Kept for the life of the program: the window draws from them after `prepare` returns.
SystemCleanupModel& systemModelIn(SystemState state) {
    static std::vector<std::unique_ptr<SystemCleanupFixture>> kept;
    auto fixture = std::make_unique<SystemCleanupFixture>();
    if (state == SystemState::page || state == SystemState::snapshots)
        fillSystemHome(fixture->tree);
    fixture->tree.folder("home/.cache");
    const std::string root = fixture->tree.root().string();
    const RuleSet rules =
        RuleSet::builtIn(fixture->tree.path("home").string(), std::nullopt).withLinuxPlaces(XdgBases{});
    auto deps = ScanSession::Dependencies::production(root, rules);
    deps.quick.reset();
    if (state == SystemState::scanning) {
        test::scanCountedUntilStopped(deps);
    }
    fixture->session =
        std::make_unique<ScanSession>(root, rules, InactivityPolicy{}, IgnoredFolders{}, std::move(deps));
    SystemCleanupModel::SnapshotReader reader;
    if (state == SystemState::snapshots)
        reader = [] {
            using Date = SystemCleanup::Snapshots::Date;
            return std::vector<std::optional<Date>>{Date(std::chrono::seconds(1'765'000'000)),
                                                    Date(std::chrono::seconds(1'765'400'000)), std::nullopt};
        };
    fixture->model = std::make_unique<SystemCleanupModel>(*fixture->session, std::move(reader),
                                                          SystemCleanup::cachesFolder(rules, XdgBases{}));
    SystemCleanupModel& model = *fixture->model;
    if (state == SystemState::snapshots)
        model.setSelection("snapshots");
    ScanSession& session = *fixture->session;
    model.setRunning(true);
    if (state != SystemState::idle) {
        session.startFullScan();
        if (state == SystemState::scanning)
            test::runUntil([&] { return session.phase() == ScanSession::Phase::scanning; });
        else
            test::runUntil(
                [&] { return test::settled(session) && model.builtRevision() == session.revision(); });
    }
    kept.push_back(std::move(fixture));
    return model;
}

#define SYSTEM_CLEANUP_HOSTED(view) KELVARIN_DARK_HOSTED("SystemCleanup", view)

void systemHand(QObject* root, SystemCleanupModel& model) {
    root->setProperty("value", QVariant::fromValue(&model));
}

KELVARIN_SCREENSHOT(
    {.view = "SystemCleanup",
     .name = "gate-idle",
     .qml = SYSTEM_CLEANUP_HOSTED("SystemCleanupGate { anchors.fill: parent; model: host.value }"),
     .prepare = [](QObject* root) { systemHand(root, systemModelIn(SystemState::idle)); }});
KELVARIN_SCREENSHOT(
    {.view = "SystemCleanup",
     .name = "gate-scanning",
     .qml = SYSTEM_CLEANUP_HOSTED("SystemCleanupGate { anchors.fill: parent; model: host.value }"),
     .prepare = [](QObject* root) { systemHand(root, systemModelIn(SystemState::scanning)); }});
KELVARIN_SCREENSHOT(
    {.view = "SystemCleanup",
     .name = "gate-locked",
     .qml = SYSTEM_CLEANUP_HOSTED("SystemCleanupLockedGate { anchors.fill: parent; model: host.value }"),
     .prepare = [](QObject* root) { systemHand(root, systemModelIn(SystemState::idle)); }});
KELVARIN_SCREENSHOT(
    {.view = "SystemCleanup",
     .name = "page",
     .qml = SYSTEM_CLEANUP_HOSTED("SystemCleanupView { anchors.fill: parent; model: host.value }"),
     .prepare = [](QObject* root) { systemHand(root, systemModelIn(SystemState::page)); }});
KELVARIN_SCREENSHOT(
    {.view = "SystemCleanup",
     .name = "page-nothing",
     .qml = SYSTEM_CLEANUP_HOSTED("SystemCleanupView { anchors.fill: parent; model: host.value }"),
     .prepare = [](QObject* root) { systemHand(root, systemModelIn(SystemState::nothing)); }});

KELVARIN_SCREENSHOT(
    {.view = "SystemCleanup",
     .name = "snapshots-card",
     .qml = SYSTEM_CLEANUP_HOSTED("SystemCleanupView { anchors.fill: parent; model: host.value }"),
     .prepare = [](QObject* root) { systemHand(root, systemModelIn(SystemState::snapshots)); }});

// The row's count as it reads dated (grouped thousands), undated, unknown and still loading; the
// first one selected.
KELVARIN_SCREENSHOT(
    {.view = "SystemCleanup",
     .name = "snapshots-row",
     .size = {400, 330},
     .qml = SYSTEM_CLEANUP_HOSTED("Column { x: 24; y: 24; width: 290; spacing: 12\n"
                                  "  Repeater { model: host.value\n"
                                  "    delegate: SnapshotsRow { required property string modelData\n"
                                  "      required property int index\n"
                                  "      width: 290; count: modelData; isSelected: index === 0 } } }"),
     .prepare = [](QObject* root) {
         using Date = SystemCleanup::Snapshots::Date;
         const QStringList counts{
             SystemCleanupTexts::snapshotCount(SystemCleanup::Snapshots::of(
                 std::vector<std::optional<Date>>(1'204, Date(std::chrono::seconds(1'765'000'000))))),
             SystemCleanupTexts::snapshotCount(SystemCleanup::Snapshots::of({std::nullopt, std::nullopt})),
             SystemCleanupTexts::snapshotCount(SystemCleanup::Snapshots::unknown()),
             SystemCleanupTexts::snapshotCount(SystemCleanup::Snapshots::loading())};
         root->setProperty("value", counts);
     }});

#undef SYSTEM_CLEANUP_HOSTED

} // namespace
