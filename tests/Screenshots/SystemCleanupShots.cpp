/*
 * Registers pictures of the cleanup page and its gates, run by a real scan session over a small
 * temporary home. Each prepare step picks a state; the fixture builds the files, the session and
 * the model for it, and waits until the scan has reached that state. Only then does the QML host
 * get the model, as a plain pointer it does not own.
 */
#include "Features/SystemCleanup/SystemCleanupModel.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Screenshots/ScreenshotCase.h"
#include "tests/Support/TempTree.h"

#include <QVariant>

#include <condition_variable>
#include <mutex>

namespace {

using namespace kelvarin;

// "idle" starts no scan, "scanning" is held in the middle of one, "page" has scanned a filled
// home, and "nothing" has finished the same scan over an empty cache folder.
enum class SystemState { idle, scanning, page, nothing };

// The order matters: members are destroyed from last to first, so the model goes before the
// session it was built on, and the session before its files.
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
    // Has to follow the creation of the file, which would otherwise carry the present time and not
    // count as old.
    tree.setModificationTime("home/Downloads/tool_1.0_amd64.deb", 1'600'000'000);
    // Downloaded lately: kept, in a row of its own that says so.
    tree.file("home/Downloads/fresh_2.0_amd64.deb", 1'500'000);
}

// Kept for the life of the program: the window draws from them after `prepare` returns.
SystemCleanupModel& systemModelIn(SystemState state) {
    static std::vector<std::unique_ptr<SystemCleanupFixture>> kept;
    auto fixture = std::make_unique<SystemCleanupFixture>();
    if (state == SystemState::page)
        fillSystemHome(fixture->tree);
    // Made in every state, so even the home with nothing to clean has a cache folder to scan.
    fixture->tree.folder("home/.cache");
    const std::string root = fixture->tree.root().string();
    // The rules point at the temporary home, not at the home of whoever runs the harness.
    const RuleSet rules =
        RuleSet::builtIn(fixture->tree.path("home").string(), std::nullopt).withLinuxPlaces(XdgBases{});
    auto deps = ScanSession::Dependencies::production(root, rules);
    deps.quick.reset();
    // The dependencies are moved into the session below, so the scan has to be replaced here. It
    // must not finish by itself, or the gate could leave the scanning state before the picture is
    // taken.
    if (state == SystemState::scanning) {
        test::scanCountedUntilStopped(deps);
    }
    fixture->session =
        std::make_unique<ScanSession>(root, rules, InactivityPolicy{}, IgnoredFolders{}, std::move(deps));
    // No snapshot reader, as on Linux: the page leaves local snapshots out.
    fixture->model =
        std::make_unique<SystemCleanupModel>(*fixture->session, SystemCleanupModel::SnapshotReader{},
                                             SystemCleanup::cachesFolder(rules, XdgBases{}));
    SystemCleanupModel& model = *fixture->model;
    ScanSession& session = *fixture->session;
    model.setRunning(true);
    if (state != SystemState::idle) {
        // A held scan never settles, so that state waits for the phase alone. The others also wait
        // for the model to reach the session's revision, since a settled session can still be
        // ahead of its model.
        session.startFullScan();
        if (state == SystemState::scanning)
            test::runUntil([&] { return session.phase() == ScanSession::Phase::scanning; });
        else
            test::runUntil(
                [&] { return test::settled(session) && model.builtRevision() == session.revision(); });
    }
    // Moves only the pointer, so the reference returned below stays valid.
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
// The locked gate is a component of its own, so the idle model is enough.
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
     .name = "page-installers",
     .qml = SYSTEM_CLEANUP_HOSTED("SystemCleanupView { anchors.fill: parent; model: host.value }"),
     .prepare = [](QObject* root) {
         SystemCleanupModel& model = systemModelIn(SystemState::page);
         // Selected before the view gets the model, so the page opens on this entry.
         model.setSelection("installers");
         systemHand(root, model);
     }});
// Unlike the idle gate, this shows the result of a finished scan that had no files to find.
KELVARIN_SCREENSHOT(
    {.view = "SystemCleanup",
     .name = "page-nothing",
     .qml = SYSTEM_CLEANUP_HOSTED("SystemCleanupView { anchors.fill: parent; model: host.value }"),
     .prepare = [](QObject* root) { systemHand(root, systemModelIn(SystemState::nothing)); }});

#undef SYSTEM_CLEANUP_HOSTED

} // namespace
