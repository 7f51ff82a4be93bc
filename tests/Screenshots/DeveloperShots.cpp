/*
 * Sets up the screenshot cases for the Developer section and for the tool list, facts and card
 * drawn with it. Each case gives a window size, a piece of QML and a `prepare` step, which puts
 * its data in the root's `value` property for the QML to read as `host.value`. The section's cases
 * drive a session and a model to a wanted state, and a ready one then gets a made-up report. The
 * later cases skip the session and feed presenters or plain maps from fixed rules and a fixed
 * clock. Anything that looks up or toggles a QML object does so after the value is set.
 */
#include "Features/Developer/DeveloperModel.h"
#include "Features/Developer/DeveloperSection.h"
#include "Features/Developer/ToolInventories.h"
#include "Features/HUD/Theme.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/Review/ReviewStore.h"
#include "Features/Review/ToolChecks.h"
#include "Features/Settings/SettingsStore.h"
#include "Features/ToolCards/DeveloperLook.h"
#include "Features/ToolCards/DeveloperPresenters.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Screenshots/ScreenshotCase.h"
#include "tests/Support/TempTree.h"

#include <QMetaObject>
#include <QVariant>

#include <condition_variable>
#include <mutex>

namespace {

using namespace kelvarin;
using DeveloperDate = std::chrono::system_clock::time_point;

// The state `developerIn` leaves its model in. Each value but `idle` has its own branch there;
// `idle` runs no scan at all, so the model is shown just as it was constructed.
enum class DeveloperState { idle, scanning, failed, stopped, ready };

// Owns everything one model needs, so that keeping the fixture keeps the model usable. Members are
// destroyed in reverse order: `model` must stay last, so that it goes before the session, review
// store, settings, checks and inventories it was built from, and `tree` first, so that its folder
// outlasts them all.
struct DeveloperShotFixture {
    test::TempTree tree;
    HistoryQueue queue;
    test::DefaultsFile file{};
    // These are pointers because their arguments are worked out in `developerIn`, after the
    // fixture itself exists; until then they are null.
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<ScanSession> session;
    std::unique_ptr<ReviewStore> review;
    ToolChecks checks{nullptr};
    ToolInventories inventories{nullptr};
    std::unique_ptr<DeveloperModel> model;
};

// Builds the entry for one project's `node_modules` folder. The project's last activity doubles as
// the folder's modified and last used time, and an empty `keptUntil` means that nobody chose to
// keep the project active.
DeveloperEntry developerProjectEntry(const std::string& project, std::int64_t size, DeveloperDate activity,
                                     std::optional<DeveloperDate> keptUntil = std::nullopt) {
    DeveloperEntry entry;
    entry.path = project + "/node_modules";
    entry.name = "node_modules";
    entry.size = size;
    entry.modified = activity;
    // Takes what follows the last slash, so "/home/ann/Projects/shop" gives "shop". The entry's
    // own name stays "node_modules", which is why the project's name needs a field of its own.
    entry.projectName = project.substr(project.find_last_of('/') + 1);
    entry.lastUsed = activity;
    RuleMatch match;
    // `inactive` goes in for every project here, even one that ends up in the active group. The
    // group is told by the `usage` that `developerItemOf` puts on the whole item.
    match.project = ProjectMatch::make(NodeID::none(), project, activity, 90, ProjectUsage::inactive);
    match.project->keptActiveUntil = keptUntil;
    entry.match = std::move(match);
    return entry;
}

// Makes an item from a rule's id and its entries. Both rule tables are searched, so the same
// helper serves folders and Docker objects. An id found in neither table leaves `item.rule` as
// constructed and reports nothing, so check the spelling when adding a row.
DeveloperItem developerItemOf(const RuleSet& rules, const char* ruleID, std::vector<DeveloperEntry> entries,
                              std::optional<ProjectUsage> usage = std::nullopt) {
    DeveloperItem item;
    for (const auto* table : {&rules.cleanupRules, &rules.objectRules})
        for (const CleanupRule& rule : *table)
            if (rule.id == ruleID)
                item.rule = SharedRule(rule);
    // Entries are built before their rule is known, so the rule is put on them here. Only an entry
    // that already holds a match gets it, which is why the entry builders set at least an empty
    // `RuleMatch`. This has to come before the entries are moved into the item.
    for (DeveloperEntry& entry : entries)
        if (entry.match)
            entry.match->rule = item.rule;
    item.entries = std::move(entries);
    item.usage = usage;
    return item;
}

// Node with `projects` projects spread from a day to two years, every fifth kept active (the
// first for ever), a few folders of caches, and Python's and Rust's caches.
// `ancient`: one more project, last changed 1,200 days ago, whose dot stands at the strip's far end.
std::shared_ptr<const DeveloperReport> developerReport(const RuleSet& rules, DeveloperDate scan, int projects,
                                                       bool ancient = false) {
    // The projects are sorted into two lists because each usage becomes an item of its own under
    // the same rule id.
    std::vector<DeveloperEntry> inactive;
    std::vector<DeveloperEntry> active;
    // Goes in before the loop and straight into the inactive list. At 1,200 days it is well past
    // the loop's oldest possible project, which is 700 days.
    if (ancient)
        inactive.push_back(developerProjectEntry("/home/ann/Projects/archive-of-the-first-shop", 310'000'000,
                                                 scan - std::chrono::hours(24 * 1'200)));
    for (int i = 0; i < projects; ++i) {
        // Steps by 37 days and wraps at 700, which scatters the ages without randomness, so each
        // run draws the same dots. Project 1 is 38 days old, project 18 is 667, and project 19
        // wraps round to 4.
        const double days = 1 + (i * 37) % 700;
        const DeveloperDate activity = scan - std::chrono::hours(static_cast<int>(days * 24));
        std::optional<DeveloperDate> kept;
        // With 40 projects this keeps 0, 5, 10 and so on up to 35: the first with the largest date
        // there is, the others until 30 days after the scan. A kept project counts as active
        // whatever its age: project 5 is 186 days old and still goes to the active list, while
        // project 3, at 112 days and not kept, goes to the inactive one.
        if (i % 5 == 0)
            kept = i == 0 ? DeveloperDate::max() : scan + std::chrono::hours(24 * 30);
        // Eight names are used in turn, and from the ninth project on the index is added so that
        // no two paths are the same: project 0 is "shop" and project 8 is "shop-8".
        const std::string name =
            std::vector<std::string>{
                "shop", "blog", "api", "atlas", "notes", "relay", "pixel", "ledger"}[std::size_t(i) % 8] +
            (i >= 8 ? "-" + std::to_string(i) : std::string());
        // Gives sizes from 40 MB to 790 MB in steps of 25 MB, again without randomness. For
        // project 1, 7919 % 31 is 14, so its size is 40 MB + 14 * 25 MB = 390 MB.
        const std::int64_t size = 40'000'000 + ((i * 7919) % 31) * 25'000'000;
        (days > 90 && !kept ? inactive : active)
            .push_back(developerProjectEntry("/home/ann/Projects/" + name, size, activity, kept));
    }
    DeveloperTool node{"node", {}};
    // A group without projects adds no item, so a small `projects` count can't leave an empty row
    // in the report.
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
    // An empty match is enough: `developerItemOf` fills in the rule, and would pass the entry over
    // if there were no match to fill.
    npm.match = RuleMatch{};
    node.items.push_back(developerItemOf(rules, "node.npm-cache", {npm}));
    // Starts as a copy of `npm`, so it shares the modified time and the empty match. The item
    // above received its own copy, so npm's rule was never written to this one and pip gets its
    // own rule from the next call.
    DeveloperEntry pip = npm;
    pip.path = "/home/ann/.cache/pip";
    pip.name = "pip";
    pip.size = 900'000'000;
    DeveloperTool python{"python", {developerItemOf(rules, "python.pip-cache", {pip})}};
    auto report = std::make_shared<DeveloperReport>();
    report->tools = {std::move(node), std::move(python)};
    // Tools named by id alone, with no items. Rust is among them, so the tools with items in this
    // report are Node and Python.
    report->absent = {"homebrew", "android", "rust"};
    return report;
}

// Kept for the life of the program: the window draws from them after `prepare` returns.
DeveloperModel& developerIn(DeveloperState state, int projects = 40, std::vector<std::string> ignored = {},
                            bool ancient = false) {
    // Holds pointers, so the fixtures stay where they are when the vector grows, and model
    // references handed out earlier stay valid.
    static std::vector<std::unique_ptr<DeveloperShotFixture>> kept;
    auto fixture = std::make_unique<DeveloperShotFixture>();
    // The session scans this temporary folder, while the rules and the made-up report speak of
    // "/home/ann". The paths in the report are therefore the same on every machine and don't
    // depend on where the temporary folder is.
    const std::string root = fixture->tree.folder("home").string();
    const RuleSet rules = RuleSet::builtIn("/home/ann", std::nullopt);
    auto deps = ScanSession::Dependencies::production(root, rules);
    deps.quick.reset();
    // These two states need a scan that is still going when the code below looks at it. The
    // dependencies have to be changed here, as they are moved into the session further down.
    if (state == DeveloperState::scanning || state == DeveloperState::stopped) {
        test::scanCountedUntilStopped(deps);
    }
    // Settings are read from the fixture's own defaults file, which keeps the user's real settings
    // out of the pictures.
    fixture->settings = std::make_unique<SettingsStore>(*fixture->file.defaults);
    InactivityPolicy policy;
    policy.ignored = std::move(ignored);
    fixture->session = std::make_unique<ScanSession>(root, rules, policy, IgnoredFolders{}, std::move(deps));
    ReviewStore::Collaborators c;
    // The history's path is worked out now and captured by value, so the function holds no
    // reference to the fixture. The file lies in the fixture's own tree, apart from the user's
    // history.
    c.history = std::make_shared<HistoryProvider>(
        [path = fixture->tree.path("history.sqlite")]() -> std::expected<std::filesystem::path, std::string> {
            return path;
        });
    c.queue = &fixture->queue;
    // Reports no running applications, so that the programs open on the machine can't change what
    // is drawn.
    c.runningApps = [] { return std::vector<RunningApplication>{}; };
    fixture->review = std::make_unique<ReviewStore>(c);
    fixture->model = std::make_unique<DeveloperModel>(*fixture->session, *fixture->review, *fixture->settings,
                                                      fixture->checks, fixture->inventories,
                                                      DeveloperModel::Dependencies{});
    DeveloperModel& model = *fixture->model;
    ScanSession& session = *fixture->session;
    // Waits only until the scan has begun and then returns with it still going, which is the
    // moment this state is meant to show.
    if (state == DeveloperState::scanning) {
        session.scan();
        test::runUntil([&] { return session.phase() == ScanSession::Phase::scanning; });
    } else if (state == DeveloperState::stopped) {
        session.scan();
        // The stop must reach a scan that has really started, hence the wait for the scanning
        // phase before it. The second wait lets the session come to rest before the model is set
        // running.
        test::runUntil([&] { return session.phase() == ScanSession::Phase::scanning; });
        session.stop();
        test::runUntil([&] { return test::settled(session); });
        // No made-up report is set in this state, so the model keeps whatever it worked out itself
        // from the stopped scan.
        model.setRunning(true);
        test::runUntil([&] { return !model.isBusy(); });
    } else if (state == DeveloperState::failed) {
        // The folder is removed after the session was built on it and before the scan starts, so
        // the scan finds its root missing.
        std::filesystem::remove_all(root);
        session.scan();
        test::runUntil([&] { return test::settled(session); });
    } else if (state == DeveloperState::ready) {
        // The order matters: the scan has to settle before its date can be read, and the model's
        // own work has to end before the made-up report takes the place of its result.
        session.scan();
        test::runUntil([&] { return test::settled(session); });
        model.setRunning(true);
        test::runUntil([&] { return !model.isBusy(); });
        // Ages are counted back from the date of the scan that just ran, so a project meant to be
        // 38 days old is that old on whatever day the pictures are made. `value()` needs a
        // finished scan to have left a date.
        model.setReport(developerReport(rules, session.lastScan().value(), projects, ancient));
    }
    kept.push_back(std::move(fixture));
    return model;
}

// The section's views and the tool list and card it shares with the System Cleanup page.
#define DEVELOPER_HOSTED(view) KELVARIN_DARK_HOSTED("Developer\nimport Kelvarin.ToolCards", view)

// Sets the property that the QML reads as `host.value`. The model goes in as a bare pointer, so it
// has to outlive the window, as the fixtures kept by `developerIn` do.
void developerHand(QObject* root, DeveloperModel& model) {
    root->setProperty("value", QVariant::fromValue(&model));
}

// The whole screen, filling the window. Its id and that of its model binding are fixed here, so
// cases that use it differ only in the model they prepare.
#define DEVELOPER_SECTION                                                                                    \
    DEVELOPER_HOSTED("DeveloperScreen { id: screen; anchors.fill: parent; model: host.value }")
// The gate's own section over the model, for the gates alone.
#define DEVELOPER_GATE(view) DEVELOPER_HOSTED("DeveloperSection { id: section; model: host.value }\n" view)

// No scan has been asked for, so this is the gate in front of a session that hasn't started.
KELVARIN_SCREENSHOT({.view = "Developer",
                     .name = "gate-idle",
                     .size = {1280, 800},
                     .qml = DEVELOPER_GATE("DeveloperGate { anchors.fill: parent; section: section }"),
                     .prepare = [](QObject* root) {
                         developerHand(root, developerIn(DeveloperState::idle));
                     }});
// The scan is left going while the picture is taken; the fixture's dependencies keep it from
// ending by itself.
KELVARIN_SCREENSHOT({.view = "Developer",
                     .name = "gate-scanning",
                     .size = {1280, 800},
                     .qml = DEVELOPER_GATE("DeveloperGate { anchors.fill: parent; section: section }"),
                     .prepare = [](QObject* root) {
                         developerHand(root, developerIn(DeveloperState::scanning));
                     }});
// There is no finishing state in `DeveloperState`. The gate's `isFinishing` is set in the QML
// instead, over a model that is ready.
KELVARIN_SCREENSHOT(
    {.view = "Developer",
     .name = "gate-finishing",
     .size = {1280, 800},
     .qml = DEVELOPER_GATE("DeveloperGate { anchors.fill: parent; section: section; isFinishing: true }"),
     .prepare = [](QObject* root) { developerHand(root, developerIn(DeveloperState::ready)); }});
// Uses a different view from the other gates, `DeveloperLockedGate`, over the session whose folder
// was removed before the scan.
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
// The same screen as the report's picture, over a model that was given no made-up report.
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
                         // The filter is set before the model is handed over, so the screen is
                         // bound to a model that is already filtered and has no change to animate
                         // or catch up with.
                         model.setFilter(DeveloperFilter::keep);
                         developerHand(root, model);
                     }});
// The island takes a section, not a model, so a `DeveloperSection` is declared beside it to stand
// between the two.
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
// The panel alone, without the screen round it. It is 760 wide with 24 on the left, so the cases
// below use a width of 808 to leave 24 on the right as well; change these together.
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
                         // The theme is one object shared by the whole program, so the higher
                         // contrast would carry over into later pictures. Tying the reset to the
                         // root's destruction keeps it on for as long as this window draws and no
                         // longer.
                         Theme::instance().setIncreasedContrast(true);
                         QObject::connect(root, &QObject::destroyed,
                                          [] { Theme::instance().setIncreasedContrast(false); });
                         developerHand(root, developerIn(DeveloperState::ready));
                     }});
// Taller than the other panel pictures, 360 against 300, to make room for the opened list of
// ignored folders.
KELVARIN_SCREENSHOT(
    {.view = "Developer",
     .name = "panel-ignored-open",
     .size = {808, 360},
     .qml = DEVELOPER_PANEL,
     .prepare = [](QObject* root) {
         // Of the two ignored folders one is short and one very long, so the picture shows how a
         // row deals with a path that may not fit.
         developerHand(
             root, developerIn(DeveloperState::ready, 40,
                               {"/home/ann/Projects/archive",
                                "/srv/builds/very/long/path/to/a/folder/kept/out/of/every/total/legacy"}));
         // The panel is found by its object name. If that name changes in the QML, the lookup
         // gives null and the picture is taken with the list closed, with no error.
         if (auto* panel = root->findChild<QObject*>(QStringLiteral("developerProjectsPanel")))
             panel->setProperty("showsIgnored", true);
     }});
// The card of the project at the strip's far end, opened from its dot as a click opens it: moved
// whole into the window, dark over the dark section whatever the window's scheme.
KELVARIN_SCREENSHOT({.view = "Developer",
                     .name = "project-popover-far-end",
                     .size = {1280, 800},
                     .qml = DEVELOPER_SECTION,
                     .prepare = [](QObject* root) {
                         // The last argument adds the 1,200-day project. The model has to be
                         // handed over first, because the dots looked for below stand for that
                         // model's projects.
                         developerHand(root, developerIn(DeveloperState::ready, 40, {}, true));
                         auto* section = root->findChild<DeveloperSection*>();
                         auto* dot = root->findChild<QObject*>(QStringLiteral("developerStripDot"));
                         // Without a section or a dot there is nothing to open, and the picture is
                         // then taken without its card.
                         if (!section || !dot)
                             return;
                         // Looks the project up by name and not by a fixed index, so the case
                         // doesn't depend on how the section orders its dots. The index is passed
                         // as a `QVariant` because that is how an untyped QML function takes its
                         // argument.
                         for (int index = 0; index < section->dotCount(); ++index)
                             if (section->dot(index)["name"].toString() == "archive-of-the-first-shop")
                                 QMetaObject::invokeMethod(dot, "openCard", Q_ARG(QVariant, index));
                     }});
// The card is drawn on its own, outside any popover, so the rectangle supplies the ground and
// takes its size from the card's implicit size. The threshold of 90 is the same number as in the
// made-up projects.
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

// ---- The tool list, facts and card over fixture presenters ----

// Kept for the life of the program, like the models above.
template <class T, class... Args> T& keptPresenter(Args&&... args) {
    // As a static inside a template, there is one such vector for each combination of presenter
    // and argument types. Storing them as `QObject` is enough, since its destructor is virtual,
    // and the reference returned stays valid because growing the vector moves only the pointers.
    static std::vector<std::unique_ptr<QObject>> kept;
    auto made = std::make_unique<T>(std::forward<Args>(args)...);
    T& presenter = *made;
    kept.push_back(std::move(made));
    return presenter;
}

// Built once, on first use, and shared by the presenter cases. The home folder matches the
// "/home/ann" paths of their entries.
const RuleSet& shotRules() {
    static const RuleSet rules = RuleSet::builtIn("/home/ann", std::nullopt);
    return rules;
}

// A fixed moment in place of the real clock. `cacheEntry` counts its ages back from it and
// `shotCard` gives it to the card as the present, so "3 days ago" stays 3 days ago whenever the
// pictures are made. Both must use the same moment.
DeveloperDate shotNow() {
    return DeveloperDate(std::chrono::seconds(1'765'800'000));
}

// Builds a plain cache folder's entry. The name is the last part of the path, so
// "/home/ann/.cache/pip" gives "pip", and the empty match is there for `developerItemOf` to put
// the rule on.
DeveloperEntry cacheEntry(const std::string& path, std::int64_t size, int daysAgo) {
    DeveloperEntry entry;
    entry.path = path;
    entry.name = path.substr(path.find_last_of('/') + 1);
    entry.size = size;
    entry.modified = shotNow() - std::chrono::hours(24 * daysAgo);
    entry.match = RuleMatch{};
    return entry;
}

// The name serves as both of the object's first two texts. A text in `blocked` gives the reason an
// object can't be removed; left empty, nothing holds it back.
DeveloperObject dockerObject(ToolObjectKind kind, const std::string& name, std::int64_t bytes,
                             std::map<std::string, std::string> facts = {},
                             std::optional<std::string> blocked = {}) {
    return DeveloperObject{ToolObject{kind, name, name, bytes, std::move(facts)}, std::move(blocked), {}};
}

// Builds an item that stands for a tool's objects and not for folders: it has no entries, but an
// anchor folder and an inventory state. Objects are filled in only when the state holds a listing,
// so a loading one gives a row without objects.
DeveloperItem anchoredItem(const char* ruleID, ToolInventoryState state,
                           const std::string& folder = "/var/lib/docker") {
    DeveloperItem item = developerItemOf(shotRules(), ruleID, {});
    item.anchor = DeveloperAnchor{folder, 4096};
    item.inventory = state;
    if (const auto* listing = state.listing())
        item.objects = listing->objects;
    return item;
}

// The tools shared by the list and facts cases. Node must stay first, because the facts case adds
// its pnpm store to `tools[0]`. The sizes run from 4.2 GB down to a single byte for Rust, and
// Android has one unreadable item and so no size at all.
std::vector<DeveloperTool> listTools() {
    const RuleSet& rules = shotRules();
    DeveloperItem unreadable = developerItemOf(rules, "android.gradle-cache", {});
    unreadable.isUnreadable = true;
    return {
        DeveloperTool{
            "node",
            {developerItemOf(rules, "node.npm-cache", {cacheEntry("/home/ann/.npm", 4'200'000'000, 3)})}},
        DeveloperTool{"python",
                      {developerItemOf(rules, "python.pip-cache",
                                       {cacheEntry("/home/ann/.cache/pip", 900'000'000, 9)})}},
        DeveloperTool{
            "rust",
            {developerItemOf(rules, "rust.cargo-cache", {cacheEntry("/home/ann/.cargo/registry", 1, 40)})}},
        DeveloperTool{"android", {unreadable}, true},
    };
}

// Searches the whole tree under `root` by object name, and gives null when nothing there has that
// name.
QObject* namedIn(QObject* root, const char* name) {
    return root->findChild<QObject*>(QString::fromLatin1(name));
}

// `extra` is joined to the text at compile time, so it must be a string literal; an empty one is
// fine. The list is 320 wide with 16 on each side, which is where the cases' width of 352 comes
// from.
#define DEVELOPER_LIST(extra)                                                                                \
    DEVELOPER_HOSTED("DeveloperToolList { x: 16; y: 16; width: 320; height: parent.height - 32;"             \
                     " presenter: host.value; note: \"Sizes are measured on disk.\"; " extra " }")

KELVARIN_SCREENSHOT({.view = "Developer",
                     .name = "list-arrival",
                     .size = {352, 520},
                     .qml = DEVELOPER_LIST("arrival: \"python\""),
                     .prepare = [](QObject* root) {
                         auto& list = keptPresenter<DeveloperToolListPresenter>();
                         // "python", the arrival named in the QML, is one of the tools passed
                         // here, so there is a row for it to refer to.
                         list.setInputs(listTools(), {"homebrew", "docker"}, std::string("node"));
                         root->setProperty("value", QVariant::fromValue(&list));
                     }});
KELVARIN_SCREENSHOT(
    {.view = "Developer",
     .name = "list-absent",
     .size = {352, 560},
     .qml = DEVELOPER_LIST(""),
     .prepare = [](QObject* root) {
         auto& list = keptPresenter<DeveloperToolListPresenter>();
         list.setInputs(listTools(), {"ai-coding", "docker", "homebrew", "llm"}, std::string("rust"));
         // Answers yes for Docker alone, so one picture holds both kinds of absent tool: one that
         // is installed and three that are not.
         list.setIsInstalled([](const std::string& ecosystem) { return ecosystem == "docker"; });
         root->setProperty("value", QVariant::fromValue(&list));
     }});
KELVARIN_SCREENSHOT(
    {.view = "Developer",
     .name = "facts-notices",
     .size = {900, 200},
     .qml = DEVELOPER_HOSTED("DeveloperFacts { x: 26; y: 22; width: parent.width - 52; facts: host.value }"),
     .prepare = [](QObject* root) {
         std::vector<DeveloperTool> tools = listTools();
         for (const CleanupRule& rule : shotRules().cleanupRules)
             if (rule.id == "node.pnpm-store") {
                 // Works on a copy, as the shared rules are const. Action, risk and confidence are
                 // all set by hand, so the picture doesn't change when the built-in rule does.
                 CleanupRule command = rule;
                 command.action = RuleAction::toolCommand;
                 command.risk = Risk::low;
                 command.confidence = Confidence::high;
                 DeveloperItem store;
                 store.rule = SharedRule(command);
                 store.entries = {cacheEntry("/home/ann/.local/share/pnpm/store", 2'600'000'000, 2)};
                 tools[0].items.push_back(std::move(store));
             }
         root->setProperty("value", DeveloperLook::facts(tools, true, true));
     }});

// Makes a card with a fixed clock and no actions behind its buttons. A case can pass its own way
// to find a row's Review state; left empty, the one below is used.
DeveloperCardPresenter& shotCard(std::function<DeveloperReviewState(const DeveloperItem&)> state = {}) {
    if (!state)
        state = [](const DeveloperItem& item) {
            using Kind = DeveloperReviewState::Kind;
            // Anchored rows are judged by their inventory: with a listing they can be added one
            // way, and without one the tool is still being checked. Other rows are judged by their
            // entries, so a folder row offers to add, and an unreadable one, which has no entries,
            // offers nothing.
            if (item.isAnchored())
                return DeveloperReviewState::of(
                    item.inventory && item.inventory->listing() ? Kind::addOneWay : Kind::checkingTool);
            return DeveloperReviewState::of(item.entries.empty() ? Kind::none : Kind::add);
        };
    // The two callbacks are left empty, as a still picture never presses a button.
    return keptPresenter<DeveloperCardPresenter>(DeveloperCardPresenter::Inputs{
        .reviewState = std::move(state), .addToReview = {}, .reveal = {}, .now = [] { return shotNow(); }});
}

#define DEVELOPER_CARD                                                                                       \
    DEVELOPER_HOSTED(                                                                                        \
        "DeveloperToolCard { x: 16; y: 16; width: parent.width - 32; height: parent.height - 32;"            \
        " presenter: host.value }")

// Makes `count` images that differ in a steady pattern. The sizes are multiplied as `int`, so
// `count` must stay at 58 or below; the 21 used here reach 777 MB.
std::vector<DeveloperObject> manyImages(int count) {
    std::vector<DeveloperObject> objects;
    // Image 3 has a very long name, to show how a row copes with it. Every seventh image from
    // index 2 is in use: of 21 these are 2, 9 and 16, which leaves 18 free.
    for (int i = 0; i < count; ++i)
        objects.push_back(
            dockerObject(ToolObjectKind::dockerImage,
                         i == 3 ? "registry.example.com/team/very-long-service-name-for-the-"
                                  "payments-backend:2026.12.01-build.4711"
                                : "service-" + std::to_string(i) + ":latest",
                         (i + 1) * 37'000'000, {{"created", std::to_string(i + 2) + " weeks ago"}},
                         i % 7 == 2 ? std::optional<std::string>("In use by a container") : std::nullopt));
    return objects;
}

KELVARIN_SCREENSHOT(
    {.view = "Developer",
     .name = "card-rows",
     .size = {980, 640},
     .qml = DEVELOPER_CARD,
     .prepare = [](QObject* root) {
         const RuleSet& rules = shotRules();
         const ToolDescription docker{"Docker", "28.2.2", "/usr/bin/docker"};
         // Has neither entries nor an anchor, so the default Review state for it is `none`.
         DeveloperItem unreadable = developerItemOf(rules, "docker.build-cache", {});
         unreadable.isUnreadable = true;
         CleanupRule storeRule;
         for (const CleanupRule& rule : rules.cleanupRules)
             if (rule.id == "node.pnpm-store")
                 storeRule = rule;
         // Only the action is changed here; the store's risk and confidence stay as the built-in
         // rule has them.
         storeRule.action = RuleAction::toolCommand;
         DeveloperItem store;
         store.rule = SharedRule(storeRule);
         store.entries = {cacheEntry("/home/ann/.local/share/pnpm/store", 2'600'000'000, 2)};
         // One tool holding a row for each case the card must draw: a plain folder, an inventory
         // that is loading, one that is listed, one that is unavailable, an unreadable item and a
         // store cleaned by a command. The rules come from different tools, which is fine here,
         // since the card is given the tool as it stands.
         DeveloperTool tool{
             "docker",
             {developerItemOf(rules, "node.npm-cache",
                              {cacheEntry("/home/ann/.npm/_cacache", 1'800'000'000, 3)}),
              anchoredItem("docker.unused-image", ToolInventoryState::loading()),
              anchoredItem("docker.unused-volume",
                           ToolInventoryState::listed(
                               docker, {dockerObject(ToolObjectKind::dockerVolume, "pgdata", 640'000'000)})),
              anchoredItem("docker.stopped-container", ToolInventoryState::unavailable(ToolProblem{
                                                           ToolProblem::Kind::notRunning, "Docker", ""})),
              unreadable, std::move(store)},
             false};
         DeveloperCardPresenter& card = shotCard();
         card.setTool(std::move(tool));
         root->setProperty("value", QVariant::fromValue(&card));
     }});
KELVARIN_SCREENSHOT(
    {.view = "Developer",
     .name = "card-expanded",
     .size = {980, 900},
     .qml = DEVELOPER_CARD,
     .prepare = [](QObject* root) {
         const RuleSet& rules = shotRules();
         const std::vector<DeveloperObject> images = manyImages(21);
         // All three projects are more than 90 days old, at 200, 120 and 400, which fits the
         // inactive usage given to the item.
         DeveloperItem projects =
             developerItemOf(rules, "node.project-modules",
                             {developerProjectEntry("/home/ann/Projects/shop", 820'000'000,
                                                    shotNow() - std::chrono::hours(24 * 200)),
                              developerProjectEntry("/home/ann/Projects/blog", 310'000'000,
                                                    shotNow() - std::chrono::hours(24 * 120)),
                              developerProjectEntry("/home/ann/Projects/atlas", 95'000'000,
                                                    shotNow() - std::chrono::hours(24 * 400))},
                             ProjectUsage::inactive);
         DeveloperTool tool{
             "docker",
             {anchoredItem(
                  "docker.unused-image",
                  ToolInventoryState::listed(ToolDescription{"Docker", "28.2.2", "/usr/bin/docker"}, images)),
              std::move(projects)},
             false};
         DeveloperCardPresenter& card = shotCard();
         card.setTool(std::move(tool));
         root->setProperty("value", QVariant::fromValue(&card));
         // The rows exist only once the card has its presenter, so they are toggled last.
         QObject* view = namedIn(root, "developerToolCard");
         // A row's id is its rule's id plus whatever tells it from others with the same rule: "@"
         // and the engine's context for Docker objects, "#" and the usage for projects. Rows that
         // need neither go by the rule's id alone, as the next case does.
         for (const char* id : {"docker.unused-image@default", "node.project-modules#inactive"})
             QMetaObject::invokeMethod(view, "toggle", Q_ARG(QVariant, QString::fromLatin1(id)));
     }});

// Open rows show their rules' evidence and impact: Cargo's and Gradle's caches name the computer
// they live on in this system's words.
KELVARIN_SCREENSHOT({.view = "Developer",
                     .name = "card-detail-texts",
                     .size = {980, 640},
                     .qml = DEVELOPER_CARD,
                     .prepare = [](QObject* root) {
                         const RuleSet& rules = shotRules();
                         // The tool's id is "tools", because its two rows come from different
                         // ecosystems and were put together only for their texts.
                         DeveloperTool tool{
                             "tools",
                             {developerItemOf(rules, "rust.cargo-cache",
                                              {cacheEntry("/home/ann/.cargo/registry", 2'300'000'000, 12)}),
                              developerItemOf(rules, "android.gradle-cache",
                                              {cacheEntry("/home/ann/.gradle/caches", 1'700'000'000, 5)})},
                             false};
                         DeveloperCardPresenter& card = shotCard();
                         card.setTool(std::move(tool));
                         root->setProperty("value", QVariant::fromValue(&card));
                         QObject* view = namedIn(root, "developerToolCard");
                         for (const char* id : {"rust.cargo-cache", "android.gradle-cache"})
                             QMetaObject::invokeMethod(view, "toggle",
                                                       Q_ARG(QVariant, QString::fromLatin1(id)));
                     }});

// Docker Desktop and Docker Engine holding the same kinds: each row names its engine, Desktop's
// disk-image note stands above Desktop's rows only, and an open Engine row reads Engine's impact.
KELVARIN_SCREENSHOT(
    {.view = "Developer",
     .name = "card-engines",
     .size = {980, 900},
     .qml = DEVELOPER_CARD,
     .prepare = [](QObject* root) {
         const RuleSet& rules = shotRules();
         const ToolDescription docker{"Docker", "28.2.2", "/usr/bin/docker"};
         const std::string desktop = "/home/ann/.docker/desktop/vms";
         // Takes the objects by value and writes the engine's context on each before listing them.
         // The context is what tells the two engines' rows apart, as they share their rule ids.
         const auto listed = [&](const char* context, std::vector<DeveloperObject> objects) {
             for (DeveloperObject& object : objects)
                 object.object.context = context;
             return ToolInventoryState::listed(docker, std::move(objects));
         };
         const auto volume = [](const char* name, std::int64_t bytes) {
             return dockerObject(ToolObjectKind::dockerVolume, name, bytes);
         };
         const auto image = [](const char* name, std::int64_t bytes) {
             return dockerObject(ToolObjectKind::dockerImage, name, bytes, {{"created", "3 months ago"}});
         };
         // Desktop's rows are anchored at the folder that also holds the disk image of the first
         // row, and Engine's at the default "/var/lib/docker". Both the folder and the context
         // must agree on the engine a row belongs to.
         DeveloperTool tool{
             "docker",
             {developerItemOf(rules, "docker.desktop-disk",
                              {cacheEntry(desktop + "/0/data/Docker.raw", 3'100'000, 1)}),
              anchoredItem("docker.unused-image",
                           listed("desktop-linux", {image("postgres:15", 412'000'000)}), desktop),
              anchoredItem("docker.unused-volume", listed("desktop-linux", {volume("shop_db", 96'000'000)}),
                           desktop),
              anchoredItem("docker.unused-image", listed("default", {image("node:20", 1'100'000'000),
                                                                     image("redis:7", 138'000'000)})),
              anchoredItem("docker.unused-volume", listed("default", {volume("atlas_pg", 640'000'000)}))},
             false};
         DeveloperCardPresenter& card = shotCard();
         // Unlike the other card cases, this tool first goes through `DeveloperReport::derive`,
         // and the card gets the result. One tool goes in and the first one is taken out, so the
         // list must not come back empty.
         card.setTool(DeveloperReport::derive(std::nullopt, std::nullopt, {}, {tool}).tools.front());
         root->setProperty("value", QVariant::fromValue(&card));
         // The "@default" picks Engine's volumes; Desktop's row has the same rule id but the
         // context "desktop-linux".
         QMetaObject::invokeMethod(namedIn(root, "developerToolCard"), "toggle",
                                   Q_ARG(QVariant, QStringLiteral("docker.unused-volume@default")));
     }});

// Shared by the two cases below, which differ only in `needsPermission`. The unreadable Gradle row
// stands beside a readable one of 7.4 GB, so the picture shows both in one card.
void unreadableCard(QObject* root, bool needsPermission) {
    const RuleSet& rules = shotRules();
    DeveloperItem gradle = developerItemOf(rules, "android.gradle-cache", {});
    gradle.isUnreadable = true;
    DeveloperTool tool{
        "android",
        {gradle, developerItemOf(rules, "android.avd",
                                 {cacheEntry("/home/ann/.android/avd/Pixel_8.avd", 7'400'000'000, 60)})},
        needsPermission};
    DeveloperCardPresenter& card = shotCard();
    card.setTool(std::move(tool));
    root->setProperty("value", QVariant::fromValue(&card));
}

KELVARIN_SCREENSHOT({.view = "Developer",
                     .name = "card-unreadable-link",
                     .size = {980, 420},
                     .qml = DEVELOPER_CARD,
                     .prepare = [](QObject* root) { unreadableCard(root, true); }});
KELVARIN_SCREENSHOT({.view = "Developer",
                     .name = "card-unreadable",
                     .size = {980, 420},
                     .qml = DEVELOPER_CARD,
                     .prepare = [](QObject* root) { unreadableCard(root, false); }});

// Each of the seven Review looks beside its name.
KELVARIN_SCREENSHOT(
    {.view = "Developer",
     .name = "review-control",
     .size = {360, 420},
     .qml = DEVELOPER_HOSTED("Column { x: 20; y: 20; spacing: 14\n"
                             "  Repeater { model: host.value\n"
                             "    Row { required property var modelData; spacing: 16\n"
                             "      Text { width: 150; anchors.verticalCenter: parent.verticalCenter;"
                             " text: modelData.name; color: Scheme.palette.neutral.step11 }\n"
                             "      DeveloperReviewControl { width: 96; review: modelData.review } } } }"),
     .prepare = [](QObject* root) {
         using Kind = DeveloperReviewState::Kind;
         // Lists the states by hand, so a new kind has to be added here to be drawn. An
         // unavailable tool is built by a function of its own, because it also needs the problem
         // to report.
         const std::pair<const char*, DeveloperReviewState> states[] = {
             {"add", DeveloperReviewState::of(Kind::add)},
             {"addOneWay", DeveloperReviewState::of(Kind::addOneWay)},
             {"adding", DeveloperReviewState::of(Kind::adding)},
             {"inReview", DeveloperReviewState::of(Kind::inReview)},
             {"checkingTool", DeveloperReviewState::of(Kind::checkingTool)},
             {"toolUnavailable",
              DeveloperReviewState::unavailable(ToolProblem{ToolProblem::Kind::notFound, "Docker", ""})},
             {"none", DeveloperReviewState::of(Kind::none)},
         };
         QVariantList rows;
         // The keys "name" and "review" are the ones the QML reads from `modelData`, so rename
         // them in both places. Each state gets the same label text, which leaves the state as the
         // only difference between the rows.
         for (const auto& [name, state] : states)
             rows.append(QVariantMap{
                 {"name", QString::fromLatin1(name)},
                 {"review", DeveloperLook::reviewControl(state, QStringLiteral("Add 3 images to Review"))}});
         root->setProperty("value", rows);
     }});

// Every status's pill and label, then the pill of an unreadable item.
KELVARIN_SCREENSHOT(
    {.view = "Developer",
     .name = "pills",
     .size = {420, 420},
     .qml = DEVELOPER_HOSTED("Column { x: 20; y: 20; spacing: 12\n"
                             "  Repeater { model: host.value\n"
                             "    Row { required property var modelData; spacing: 16\n"
                             "      Item { width: 104; height: 22; DeveloperStatusPill {"
                             " anchors.verticalCenter: parent.verticalCenter; status: modelData } }\n"
                             "      DeveloperStatusLabel { anchors.verticalCenter: parent.verticalCenter;"
                             " status: modelData } } } }"),
     .prepare = [](QObject* root) {
         using Kind = DeveloperStatus::Kind;
         QVariantList rows;
         // Here the status map is itself the `modelData`, with no name beside it, because the
         // label in each row already says which status it is. The managed status is made by its
         // own function, as it carries the name of a tool.
         for (const DeveloperStatus& status :
              {DeveloperStatus::of(Kind::safe), DeveloperStatus::of(Kind::check),
               DeveloperStatus::manage("Docker"), DeveloperStatus::of(Kind::keep),
               DeveloperStatus::of(Kind::inUse), DeveloperStatus::of(Kind::unchecked),
               DeveloperStatus::of(Kind::recent)})
             rows.append(DeveloperLook::statusMap(status));
         // An empty optional stands for an item that couldn't be read, and makes the eighth and
         // last row.
         rows.append(DeveloperLook::statusMap(std::nullopt));
         root->setProperty("value", rows);
     }});

} // namespace
