// Times the Developer section's main-thread steps over a made report, offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/developer-screen-bench PROJECTS
// The section is the real screen over the real model, after a scan of an empty folder (the strip
// needs a scan date). The report holds nine tools: Node with PROJECTS inactive projects and a
// cache, Docker with an image item of 5,000 listed objects, and one cache of each other tool. Each
// step is the call, the events it posts and one frame drawn as the window draws its own (an update
// request; a grab would also copy the image out): the first frame of the report layout
// (list, facts, card and the projects panel of PROJECTS dots), selecting Docker, opening its images
// row (20 object lines and a summary), applying a new inventory, going back to Node and opening its
// projects row (two projects and the rest), switching the "Show" filter, one drag-preview step of
// the threshold, opening a project card, and a width change (its dots are laid out again off the
// main thread; the step draws the last layout). One JSON line of milliseconds and the item rows the
// card made; exit 1 unless the first frame fits 100 ms, every later step 16 ms and the rows made
// stay within the visible rows and the cache buffer.
#include "Features/Developer/DeveloperModel.h"
#include "Features/Developer/DeveloperSection.h"
#include "Features/Developer/ToolInventories.h"
#include "Features/Review/ReviewStore.h"
#include "Features/Review/ToolChecks.h"
#include "Features/Settings/SettingsStore.h"
#include "bench/BenchWindow.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QSettings>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>

using namespace kelvarin;

namespace {

using Date = std::chrono::system_clock::time_point;

const CleanupRule* ruleNamed(const RuleSet& rules, const std::string& id) {
    for (const auto* table : {&rules.cleanupRules, &rules.objectRules})
        for (const CleanupRule& rule : *table)
            if (rule.id == id)
                return &rule;
    std::cerr << "no rule " << id << "\n";
    std::exit(2);
}

DeveloperEntry entryAt(const std::string& path, std::int64_t size, Date modified) {
    DeveloperEntry entry;
    entry.path = path;
    entry.name = path.substr(path.find_last_of('/') + 1);
    entry.size = size;
    entry.modified = modified;
    entry.lastUsed = modified;
    return entry;
}

DeveloperItem cacheItem(const RuleSet& rules, const std::string& id, const std::string& path, Date now) {
    DeveloperItem item;
    item.rule = SharedRule(*ruleNamed(rules, id));
    DeveloperEntry entry = entryAt(path, 700'000'000, now - std::chrono::hours(24 * 12));
    entry.match = RuleMatch{item.rule, NodeID::none(), entry.size, {}, {}, {}};
    item.entries.push_back(std::move(entry));
    return item;
}

DeveloperItem projectItem(const RuleSet& rules, int projects, Date now) {
    DeveloperItem item;
    item.rule = SharedRule(*ruleNamed(rules, "node.project-modules"));
    item.usage = ProjectUsage::inactive;
    for (int i = 0; i < projects; ++i) {
        const std::string project = "/home/u/Developer/p" + std::to_string(i);
        const Date activity = now - std::chrono::hours(24 * (91 + (i * 37) % 900));
        DeveloperEntry entry =
            entryAt(project + "/node_modules", 1'000'000 + (i * 7919) % 90'000'000, activity);
        entry.projectName = "p" + std::to_string(i);
        RuleMatch match;
        match.rule = item.rule;
        match.allocatedSize = entry.size;
        match.project = ProjectMatch::make(NodeID::none(), project, activity, 90, ProjectUsage::inactive);
        entry.match = std::move(match);
        item.entries.push_back(std::move(entry));
    }
    return item;
}

ToolInventoryState images(int count, std::int64_t offset) {
    std::vector<DeveloperObject> objects;
    objects.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        objects.push_back(DeveloperObject{ToolObject{ToolObjectKind::dockerImage,
                                                     "sha256:" + std::to_string(i),
                                                     "image-" + std::to_string(i) + ":latest",
                                                     100'000'000 + i + offset,
                                                     {{"created", "3 weeks ago"}}},
                                          std::nullopt, std::nullopt});
    return ToolInventoryState::listed(ToolDescription{"Docker", "28.2.2", "/usr/bin/docker"},
                                      std::move(objects));
}

void runUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char** argv) {
    const auto counted = bench::countArgument(argc, argv, "developer-screen-bench");
    if (!counted)
        return 2;
    const int projects = int(*counted);
    bench::preferOffscreen();
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    QSettings defaults(folder.filePath("defaults.ini"), QSettings::IniFormat);
    SettingsStore settings(defaults);
    const std::string root = folder.filePath("home").toStdString();
    std::filesystem::create_directories(root);
    const RuleSet rules = RuleSet::builtIn("/home/u", std::nullopt);
    auto sessionDeps = ScanSession::Dependencies::production(root, rules);
    sessionDeps.quick.reset();
    ScanSession session(root, rules, InactivityPolicy{}, IgnoredFolders{}, std::move(sessionDeps));
    ReviewStore store([] {
        ReviewStore::Collaborators c;
        c.runningApps = [] { return std::vector<RunningApplication>{}; };
        c.openFiles = [] { return OpenFileSnapshot(std::vector<std::string>{}); };
        return c;
    }());
    ToolChecks checks(nullptr);
    ToolInventories inventories(nullptr);
    DeveloperModel model(session, store, settings, checks, inventories, DeveloperModel::Dependencies{});
    session.scan();
    runUntil(
        [&] { return session.lastScan().has_value() && session.phase() != ScanSession::Phase::scanning; });
    model.setRunning(true);
    runUntil([&] { return !model.isBusy(); });
    const Date now = std::chrono::system_clock::now();

    DeveloperItem anchored;
    anchored.rule = SharedRule(*ruleNamed(rules, "docker.unused-image"));
    anchored.anchor = DeveloperAnchor{"/var/lib/docker", 4096};
    const std::string imagesKey = inventoryKey(anchored.rule->id, anchored.anchor->path);
    auto report = std::make_shared<DeveloperReport>();
    report->tools = {
        DeveloperTool{"node",
                      {projectItem(rules, projects, now),
                       cacheItem(rules, "node.npm-cache", "/home/u/.npm/_cacache", now)}},
        DeveloperTool{"docker", {anchored}},
        DeveloperTool{"python", {cacheItem(rules, "python.pip-cache", "/home/u/.cache/pip", now)}},
        DeveloperTool{"rust", {cacheItem(rules, "rust.cargo-cache", "/home/u/.cargo/registry", now)}},
        DeveloperTool{"homebrew", {cacheItem(rules, "homebrew.downloads", "/home/u/.cache/Homebrew", now)}},
        DeveloperTool{"android", {cacheItem(rules, "android.gradle-cache", "/home/u/.gradle/caches", now)}},
        DeveloperTool{"llm", {cacheItem(rules, "llm.lmstudio-models", "/home/u/.lmstudio/models", now)}},
        DeveloperTool{"ai-coding", {cacheItem(rules, "ai-coding.tool-data", "/home/u/.claude", now)}},
        DeveloperTool{"xcode", {cacheItem(rules, "xcode.derived-data", "/home/u/DerivedData", now)}},
    };
    inventories.setStates({{imagesKey, images(5'000, 0)}});
    const ToolInventoryState next = images(5'000, 1);
    model.setReport(report);

    // The process's font database is set up long before the application shows this section.
    (void)QFontMetricsF(QGuiApplication::font()).height();

    bench::BenchWindow screen;
    // A grab would also copy the whole image out, fresh pages at every new width.
    screen.drawsFrames = true;
    QQuickWindow& window = screen.window;
    // Under `valgrind --tool=callgrind --collect-atstart=no` each step's instructions on the main
    // thread are collected alone and dumped under the step's name.
    const auto timed = [&](const char* name, const std::function<void()>& step) {
        CALLGRIND_TOGGLE_COLLECT;
        const double milliseconds = screen.timed(step);
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(name);
        return milliseconds;
    };
    double firstFrame = 0;
    CALLGRIND_TOGGLE_COLLECT;
    QQuickItem* page = screen.showScreen("import Kelvarin.Developer\nDeveloperScreen {}\n",
                                         static_cast<QObject*>(&model), firstFrame);
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT("firstFrame");
    if (!page)
        return 1;
    auto* section = page->property("section").value<DeveloperSection*>();
    // The first layout of the dots comes from a model thread; the steps below start from it.
    runUntil([&] { return section->layoutRevision() > 0; });
    screen.frame();
    const double idle = timed("idle", [] {});

    const auto card = [&] { return bench::findNamed(page, QStringLiteral("developerToolCard")); };
    const auto toggle = [&](const char* itemID) {
        QMetaObject::invokeMethod(card(), "toggle", Q_ARG(QVariant, QString::fromLatin1(itemID)));
    };
    const double selectDocker = timed("selectTool", [&] { section->selectTool(QStringLiteral("docker")); });
    const double openImages = timed("openObjectRow", [&] { toggle("docker.unused-image"); });
    const int objectLines = bench::countShown(page, QStringLiteral("developerObjectLine"));
    const double applyInventory = timed("applyInventory", [&] {
        inventories.setStates({{imagesKey, next}});
    });
    const double selectNode = timed("selectBack", [&] { section->selectTool(QStringLiteral("node")); });
    const double openProjects = timed("openProjectsRow", [&] { toggle("node.project-modules#inactive"); });
    const int projectLines = bench::countShown(page, QStringLiteral("developerProjectLine"));
    QQuickItem* items = bench::findNamed(page, QStringLiteral("developerItemList"));
    const int rowsMade = bench::countMade(page, QStringLiteral("developerItemRow"));
    const int rowsVisible = items ? int(items->height() / 58) + 1 : 0;
    const int cacheRows = items ? int(2 * items->property("cacheBuffer").toDouble() / 58) : 0;

    const double filter = timed("filter", [&] { section->setFilter(QStringLiteral("check")); });
    const double filterBack = timed("filterBack", [&] { section->setFilter(QStringLiteral("all")); });
    screen.frame();
    QQuickItem* panel = bench::findNamed(page, QStringLiteral("developerProjectsPanel"));
    const double dragStep = panel ? timed("dragPreview", [&] { panel->setProperty("dragged", 180); }) : -1;
    if (panel)
        panel->setProperty("dragged", -1);
    screen.frame();
    QQuickItem* dot = bench::findNamed(page, QStringLiteral("developerStripDot"));
    const double openCard =
        dot ? timed("openProjectCard",
                    [&] { QMetaObject::invokeMethod(dot, "openCard", Q_ARG(QVariant, 0)); })
            : -1;
    if (auto* card = dot ? dot->property("card").value<QObject*>() : nullptr)
        QMetaObject::invokeMethod(card, "close");
    screen.frame();
    const double widen = timed("widthChange", [&] {
        window.resize(1440, 800);
        page->setSize(window.size());
    });
    const int revision = section->layoutRevision();
    runUntil([&] { return section->layoutRevision() > revision; });
    const double relaid = timed("relaidFrame", [] {}); // the new layout drawn once it arrives

    const double slowest = std::max({selectDocker, openImages, applyInventory, selectNode, openProjects,
                                     filter, filterBack, dragStep, openCard, widen, relaid});
    const bool withinTargets = firstFrame <= 100 && slowest <= 16 && dragStep >= 0 && openCard >= 0 &&
                               rowsMade <= rowsVisible + cacheRows + 2;
    std::cout << nlohmann::json{{"projects", projects},
                                {"objects", 5'000},
                                {"firstFrameMs", firstFrame},
                                {"idleFrameMs", idle},
                                {"selectToolMs", selectDocker},
                                {"openObjectRowMs", openImages},
                                {"objectLinesShown", objectLines},
                                {"applyInventoryMs", applyInventory},
                                {"selectBackMs", selectNode},
                                {"openProjectsRowMs", openProjects},
                                {"projectLinesShown", projectLines},
                                {"filterMs", std::max(filter, filterBack)},
                                {"dragPreviewMs", dragStep},
                                {"openProjectCardMs", openCard},
                                {"widthChangeMs", widen},
                                {"relaidFrameMs", relaid},
                                {"itemRowsMade", rowsMade},
                                {"itemRowsVisible", rowsVisible},
                                {"withinTargets", withinTargets}}
                     .dump()
              << std::endl;
    delete page;
    return withinTargets ? 0 : 1;
}
