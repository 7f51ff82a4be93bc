#include "Features/Developer/DeveloperModel.h"
#include "Features/Developer/ToolInventories.h"
#include "Features/HUD/Theme.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/Review/ReviewStore.h"
#include "Features/Review/ToolChecks.h"
#include "Features/Settings/SettingsStore.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Screenshots/ScreenshotCase.h"
#include "tests/Support/TempTree.h"

#include <QVariant>

#include <condition_variable>
#include <mutex>

namespace {

using namespace kelvarin;
using DeveloperDate = std::chrono::system_clock::time_point;

enum class DeveloperState { idle, scanning, failed, stopped, ready };

struct DeveloperShotFixture {
    test::TempTree tree;
    HistoryQueue queue;
    test::DefaultsFile file{};
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<ScanSession> session;
    std::unique_ptr<ReviewStore> review;
    ToolChecks checks{nullptr};
    ToolInventories inventories{nullptr};
    std::unique_ptr<DeveloperModel> model;
};

DeveloperEntry developerProjectEntry(const std::string& project, std::int64_t size, DeveloperDate activity,
                                     std::optional<DeveloperDate> keptUntil = std::nullopt) {
    DeveloperEntry entry;
    entry.path = project + "/node_modules";
    entry.name = "node_modules";
    entry.size = size;
    entry.modified = activity;
    entry.projectName = project.substr(project.find_last_of('/') + 1);
    entry.lastUsed = activity;
    RuleMatch match;
    match.project = ProjectMatch::make(NodeID::none(), project, activity, 90, ProjectUsage::inactive);
    match.project->keptActiveUntil = keptUntil;
    entry.match = std::move(match);
    return entry;
}

DeveloperItem developerItemOf(const RuleSet& rules, const char* ruleID, std::vector<DeveloperEntry> entries,
                              std::optional<ProjectUsage> usage = std::nullopt) {
    DeveloperItem item;
    for (const CleanupRule& rule : rules.cleanupRules)
        if (rule.id == ruleID)
            item.rule = SharedRule(rule);
    for (DeveloperEntry& entry : entries)
        if (entry.match)
            entry.match->rule = item.rule;
    item.entries = std::move(entries);
    item.usage = usage;
    return item;
}

// Node with `projects` projects spread from a day to two years, every fifth kept active (the
// first for ever), a few folders of caches, and Python's and Rust's caches.
std::shared_ptr<const DeveloperReport> developerReport(const RuleSet& rules, DeveloperDate scan,
                                                       int projects) {
    std::vector<DeveloperEntry> inactive;
    std::vector<DeveloperEntry> active;
    for (int i = 0; i < projects; ++i) {
        const double days = 1 + (i * 37) % 700;
        const DeveloperDate activity = scan - std::chrono::hours(static_cast<int>(days * 24));
        std::optional<DeveloperDate> kept;
        if (i % 5 == 0)
            kept = i == 0 ? DeveloperDate::max() : scan + std::chrono::hours(24 * 30);
        const std::string name =
            std::vector<std::string>{
                "shop", "blog", "api", "atlas", "notes", "relay", "pixel", "ledger"}[std::size_t(i) % 8] +
            (i >= 8 ? "-" + std::to_string(i) : std::string());
        const std::int64_t size = 40'000'000 + ((i * 7919) % 31) * 25'000'000;
        (days > 90 && !kept ? inactive : active)
            .push_back(developerProjectEntry("/home/ann/Projects/" + name, size, activity, kept));
    }
    DeveloperTool node{"node", {}};
    if (!inactive.empty())
        node.items.push_back(
            developerItemOf(rules, "node.project-modules", std::move(inactive), ProjectUsage::inactive));
    if (!active.empty())
        node.items.push_back(
            developerItemOf(rules, "node.project-modules", std::move(active), ProjectUsage::active));
    DeveloperEntry npm;
    npm.path = "/home/ann/.npm/_cacache";
    npm.name = "_cacache";
    npm.size = 1'800'000'000;
    npm.modified = scan - std::chrono::hours(24 * 3);
    npm.match = RuleMatch{};
    node.items.push_back(developerItemOf(rules, "node.npm-cache", {npm}));
    DeveloperEntry pip = npm;
    pip.path = "/home/ann/.cache/pip";
    pip.name = "pip";
    pip.size = 900'000'000;
    DeveloperTool python{"python", {developerItemOf(rules, "python.pip-cache", {pip})}};
    auto report = std::make_shared<DeveloperReport>();
    report->tools = {std::move(node), std::move(python)};
    report->absent = {"xcode", "android", "rust"};
    return report;
}

// Kept for the life of the program: the window draws from them after `prepare` returns.
DeveloperModel& developerIn(DeveloperState state, int projects = 40, std::vector<std::string> ignored = {}) {
    static std::vector<std::unique_ptr<DeveloperShotFixture>> kept;
    auto fixture = std::make_unique<DeveloperShotFixture>();
    const std::string root = fixture->tree.folder("home").string();
    const RuleSet rules = RuleSet::builtIn("/home/ann", std::nullopt);
    auto deps = ScanSession::Dependencies::production(root, rules);
    deps.quick.reset();
    if (state == DeveloperState::scanning || state == DeveloperState::stopped) {
        // A scan that runs until it is stopped.
        deps.scan = [](const ScanConfiguration& c, const auto& progress, std::stop_token stop) {
            ScanProgress counted;
            counted.files = 48'213;
            counted.allocatedBytes = 61'000'000'000;
            progress(counted);
            std::mutex lock;
            std::condition_variable_any wake;
            std::unique_lock held(lock);
            wake.wait(held, stop, [] { return false; });
            return test::emptyFolderScan(c.rootPath);
        };
    }
    fixture->settings = std::make_unique<SettingsStore>(*fixture->file.defaults);
    InactivityPolicy policy;
    policy.ignored = std::move(ignored);
    fixture->session = std::make_unique<ScanSession>(root, rules, policy, IgnoredFolders{}, std::move(deps));
    ReviewStore::Collaborators c;
    c.history = std::make_shared<HistoryProvider>(
        [path = fixture->tree.path("history.sqlite")]() -> std::expected<std::filesystem::path, std::string> {
            return path;
        });
    c.queue = &fixture->queue;
    c.runningApps = [] { return std::vector<RunningApplication>{}; };
    fixture->review = std::make_unique<ReviewStore>(c);
    fixture->model = std::make_unique<DeveloperModel>(*fixture->session, *fixture->review, *fixture->settings,
                                                      fixture->checks, fixture->inventories,
                                                      DeveloperModel::Dependencies{});
    DeveloperModel& model = *fixture->model;
    ScanSession& session = *fixture->session;
    if (state == DeveloperState::scanning) {
        session.scan();
        test::runUntil([&] { return session.phase() == ScanSession::Phase::scanning; });
    } else if (state == DeveloperState::stopped) {
        session.scan();
        test::runUntil([&] { return session.phase() == ScanSession::Phase::scanning; });
        session.stop();
        test::runUntil([&] { return test::settled(session); });
        model.setRunning(true);
        test::runUntil([&] { return !model.isBusy(); });
    } else if (state == DeveloperState::failed) {
        std::filesystem::remove_all(root);
        session.scan();
        test::runUntil([&] { return test::settled(session); });
    } else if (state == DeveloperState::ready) {
        session.scan();
        test::runUntil([&] { return test::settled(session); });
        model.setRunning(true);
        test::runUntil([&] { return !model.isBusy(); });
        model.setReport(developerReport(rules, session.lastScan().value(), projects));
    }
    kept.push_back(std::move(fixture));
    return model;
}

#define DEVELOPER_HOSTED(view) KELVARIN_DARK_HOSTED("Developer", view)

void developerHand(QObject* root, DeveloperModel& model) {
    root->setProperty("value", QVariant::fromValue(&model));
}

#define DEVELOPER_SECTION                                                                                    \
    DEVELOPER_HOSTED("DeveloperScreen { id: screen; anchors.fill: parent; model: host.value }")
// The gate's own section over the model, for the gates alone.
#define DEVELOPER_GATE(view) DEVELOPER_HOSTED("DeveloperSection { id: section; model: host.value }\n" view)

KELVARIN_SCREENSHOT({.view = "Developer",
                     .name = "gate-idle",
                     .size = {1280, 800},
                     .qml = DEVELOPER_GATE("DeveloperGate { anchors.fill: parent; section: section }"),
                     .prepare = [](QObject* root) {
                         developerHand(root, developerIn(DeveloperState::idle));
                     }});
KELVARIN_SCREENSHOT({.view = "Developer",
                     .name = "gate-scanning",
                     .size = {1280, 800},
                     .qml = DEVELOPER_GATE("DeveloperGate { anchors.fill: parent; section: section }"),
                     .prepare = [](QObject* root) {
                         developerHand(root, developerIn(DeveloperState::scanning));
                     }});
KELVARIN_SCREENSHOT(
    {.view = "Developer",
     .name = "gate-finishing",
     .size = {1280, 800},
     .qml = DEVELOPER_GATE("DeveloperGate { anchors.fill: parent; section: section; isFinishing: true }"),
     .prepare = [](QObject* root) { developerHand(root, developerIn(DeveloperState::ready)); }});
KELVARIN_SCREENSHOT({.view = "Developer",
                     .name = "gate-locked",
                     .size = {1280, 800},
                     .qml = DEVELOPER_GATE("DeveloperLockedGate { anchors.fill: parent; section: section }"),
                     .prepare = [](QObject* root) {
                         developerHand(root, developerIn(DeveloperState::failed));
                     }});
KELVARIN_SCREENSHOT({.view = "Developer",
                     .name = "section-report",
                     .size = {1280, 800},
                     .qml = DEVELOPER_SECTION,
                     .prepare = [](QObject* root) {
                         developerHand(root, developerIn(DeveloperState::ready));
                     }});
KELVARIN_SCREENSHOT({.view = "Developer",
                     .name = "section-empty-stopped",
                     .size = {1280, 800},
                     .qml = DEVELOPER_SECTION,
                     .prepare = [](QObject* root) {
                         developerHand(root, developerIn(DeveloperState::stopped));
                     }});
KELVARIN_SCREENSHOT({.view = "Developer",
                     .name = "section-no-match",
                     .size = {1280, 800},
                     .qml = DEVELOPER_SECTION,
                     .prepare = [](QObject* root) {
                         DeveloperModel& model = developerIn(DeveloperState::ready);
                         model.setFilter(DeveloperFilter::keep);
                         developerHand(root, model);
                     }});
KELVARIN_SCREENSHOT({.view = "Developer",
                     .name = "filter-island",
                     .size = {520, 90},
                     .qml = DEVELOPER_HOSTED("DeveloperSection { id: section; model: host.value }\n"
                                             "DeveloperFilterIsland { x: 20; y: 20; section: section }"),
                     .prepare = [](QObject* root) {
                         DeveloperModel& model = developerIn(DeveloperState::ready);
                         model.setFilter(DeveloperFilter::safe);
                         model.setAge(DeveloperAge::quarter);
                         developerHand(root, model);
                     }});
#define DEVELOPER_PANEL                                                                                      \
    DEVELOPER_HOSTED("DeveloperSection { id: section; model: host.value }\n"                                 \
                     "DeveloperProjectsPanel { id: panel; x: 24; y: 24; width: 760; section: section }")
KELVARIN_SCREENSHOT({.view = "Developer",
                     .name = "panel-strip",
                     .size = {808, 300},
                     .qml = DEVELOPER_PANEL,
                     .prepare = [](QObject* root) {
                         developerHand(root, developerIn(DeveloperState::ready));
                     }});
KELVARIN_SCREENSHOT({.view = "Developer",
                     .name = "panel-strip-contrast",
                     .size = {808, 300},
                     .qml = DEVELOPER_PANEL,
                     .prepare = [](QObject* root) {
                         Theme::instance().setIncreasedContrast(true);
                         QObject::connect(root, &QObject::destroyed,
                                          [] { Theme::instance().setIncreasedContrast(false); });
                         developerHand(root, developerIn(DeveloperState::ready));
                     }});
KELVARIN_SCREENSHOT(
    {.view = "Developer",
     .name = "panel-ignored-open",
     .size = {808, 360},
     .qml = DEVELOPER_PANEL,
     .prepare = [](QObject* root) {
         developerHand(
             root, developerIn(DeveloperState::ready, 40,
                               {"/home/ann/Projects/archive",
                                "/srv/builds/very/long/path/to/a/folder/kept/out/of/every/total/legacy"}));
         if (auto* panel = root->findChild<QObject*>(QStringLiteral("developerProjectsPanel")))
             panel->setProperty("showsIgnored", true);
     }});
KELVARIN_SCREENSHOT({.view = "Developer",
                     .name = "project-card",
                     .size = {520, 340},
                     .qml = DEVELOPER_HOSTED(
                         "DeveloperSection { id: section; model: host.value }\n"
                         "Rectangle { x: 20; y: 20; width: card.implicitWidth; height: card.implicitHeight;"
                         " radius: 12; color: Scheme.palette.neutral.step2\n"
                         "  DeveloperProjectCard { id: card; anchors.fill: parent; section: section;"
                         " dotIndex: 0; threshold: 90 } }"),
                     .prepare = [](QObject* root) {
                         developerHand(root, developerIn(DeveloperState::ready));
                     }});

} // namespace
