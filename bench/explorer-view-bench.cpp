// Times the Explorer's main-thread steps offscreen, the real views over the real model fed a made
// tree whose home holds a folder of N files:
//   QT_QPA_PLATFORM=offscreen build/bench/explorer-view-bench N
// Steps of the toolbar, header and outline: the first frame; opening the folder of N (the call, and
// the longest main-thread step while its sorted rows arrive); scrolling to its end; moving the
// focus 50,000 rows; a check; a search's result arriving; opening a menu; each with one drawn
// frame; and the rows the list made. Exit 1 unless the first frame fits 100 ms, every other step
// 16 ms, and the rows made stay within the visible ones and the list's cache.
//   QT_QPA_PLATFORM=offscreen build/bench/explorer-view-bench N --section
// The whole section. Steps: the first frame of the working layout; a focus change that shows the
// place card (made ahead in the idle time after the first frame) and another while it shows; the
// facts of the focused item arriving; each with one drawn frame. Then the frames the idle gate's
// tree draws in two seconds while it breathes, and at rest. One JSON line; exit 1 unless the first
// frame fits 100 ms, each other step 16 ms, the breathing tree at most 12 frames a second and the
// resting one none.
#include "Features/Explorer/ExplorerModel.h"
#include "Features/ScanSessions/ScanSessions.h"
#include "Rules/MatchContext.h"
#include "StorageEngine/NodeAtPath.h"
#include "bench/BenchWindow.h"
#include "bench/ExplorerBenchModel.h"
#include "tests/Rules/RulesTreeFixture.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#endif

using namespace kelvarin;

namespace {

ScanTree madeTree(long count) {
    test::RulesTreeFixture tree("/bench");
    for (long i = 0; i < count; ++i)
        tree.file("home/wide/file-" + std::to_string(i) + ".bin", 4096 + (i * 7919) % 1'000'000,
                  1'700'000'000);
    tree.file("home/Documents/report.pdf", 2'000'000, 1'700'000'000);
    tree.file("home/Music/song.mp3", 5'000'000, 1'700'000'000);
    tree.file("usr/lib/lib.so", 9'000'000, 1'600'000'000);
    return tree.build();
}

using Fixture = bench::ExplorerBenchModel;

// Under `valgrind --tool=callgrind --collect-atstart=no`, the main thread's instructions of the one
// step named by EXPLORER_BENCH_COUNT (as its figure is named, without "Ms"): wall times on a shared
// machine tell its load as much as the step.
template <typename Step> auto countedStep(const char* name, Step&& step) {
    [[maybe_unused]] const bool counts = qEnvironmentVariable("EXPLORER_BENCH_COUNT") == QLatin1String(name);
#ifdef CALLGRIND_TOGGLE_COLLECT
    if (counts)
        CALLGRIND_TOGGLE_COLLECT;
#endif
    auto result = step();
#ifdef CALLGRIND_TOGGLE_COLLECT
    if (counts)
        CALLGRIND_TOGGLE_COLLECT;
#endif
    return result;
}

Fixture fixture(std::optional<ScanTree> tree) {
    RuleSet rules;
    rules.home = "/bench/home";
    ExplorerModel::Dependencies modelDeps;
    modelDeps.buildPolicy = [](const ScanTree& scanned, const RuleSet& r, const MatchContext& context,
                               const ReviewState& state) {
        return ExplorerPickPolicy::build(scanned, r, context, HomePlaces{}, state);
    };
    modelDeps.listFolder = [](const std::string&) { return ExplorerModel::Listing(); };
    modelDeps.factsReader = [](const std::string&) {
        return ExplorerFacts{.lastOpened =
                                 std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000))};
    };
    modelDeps.searchDelay = 0;
    return bench::explorerBenchModel("/bench", "/bench/home", std::move(rules), std::move(tree),
                                     std::move(modelDeps));
}

void settle(const ExplorerModel& model) {
    while (model.isBusy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QQuickItem* makeScreen(bench::BenchWindow& screen, ExplorerModel& model) {
    QQmlComponent component(&screen.engine);
    component.setData("import Kelvarin.Explorer\nExplorerScreen {}\n", QUrl());
    if (!component.isReady()) {
        std::cerr << component.errorString().toStdString();
        return nullptr;
    }
    QObject* object = component.beginCreate(screen.engine.rootContext());
    component.setInitialProperties(object, {{"model", QVariant::fromValue(static_cast<QObject*>(&model))}});
    component.completeCreate();
    auto* item = qobject_cast<QQuickItem*>(object);
    item->setParentItem(screen.window.contentItem());
    item->setSize(screen.window.size());
    return item;
}

// The longest step, each its events and one frame, until the model's background work has landed.
// Counted (see countedStep), the instructions of the step that changed the lines are dumped alone:
// the other steps only wait for the worker, more of them the slower it runs.
double longestUntilSettled(bench::BenchWindow& screen, const ExplorerModel& model, const char* name) {
    [[maybe_unused]] const bool counts = qEnvironmentVariable("EXPLORER_BENCH_COUNT") == QLatin1String(name);
    double longest = 0;
    while (model.isBusy()) {
        [[maybe_unused]] const std::size_t before = model.lineCount();
#ifdef CALLGRIND_TOGGLE_COLLECT
        if (counts)
            CALLGRIND_ZERO_STATS;
#endif
        longest = std::max(longest, screen.timedDraw([] { QCoreApplication::processEvents(); }));
#ifdef CALLGRIND_TOGGLE_COLLECT
        if (counts && model.lineCount() != before)
            CALLGRIND_DUMP_STATS_AT(name);
#endif
    }
    return longest;
}

int viewsBench(long count) {
    Fixture scanned = fixture(madeTree(count));
    ExplorerModel& model = *scanned.model;
    scanned.showScanned();
    scanned.scope->choose(scanned.scope->resolve(ExplorerScope::shared("/bench/home")), false);
    settle(model);

    bench::BenchWindow screen;
    QQmlComponent component(&screen.engine);
    component.setData(R"(
import QtQuick
import Kelvarin.HUD
import Kelvarin.Explorer
Rectangle {
    id: root
    required property ExplorerModel model
    Scheme.forced: Scheme.Dark
    color: Scheme.palette.neutral.step1
    Column {
        anchors.fill: parent
        anchors.margins: 22
        spacing: 12
        IslandBackground { width: toolbar.width + 8; height: 38; ExplorerToolbar { id: toolbar; x: 4; model: root.model } }
        ExplorerHeader { id: header; width: parent.width; model: root.model }
        ExplorerOutlineView { width: parent.width; height: parent.height - 38 - header.height - 24; model: root.model; readsDisk: true }
    }
})",
                      QUrl());
    const auto make = [&](ExplorerModel& over) {
        QObject* object = component.beginCreate(screen.engine.rootContext());
        component.setInitialProperties(object,
                                       {{"model", QVariant::fromValue(static_cast<QObject*>(&over))}});
        component.completeCreate();
        auto* made = qobject_cast<QQuickItem*>(object);
        if (made) {
            made->setParentItem(screen.window.contentItem());
            made->setSize(screen.window.size());
        }
        return made;
    };
    // The views' types load once, as they have long done when a person opens the section: first
    // over a disk never scanned.
    Fixture idle = fixture(std::nullopt);
    delete make(*idle.model);
    screen.frame();
    QQuickItem* page = nullptr;
    const double firstFrame =
        countedStep("firstFrame", [&] { return screen.timedDraw([&] { page = make(model); }); });
    if (!page) {
        std::cerr << component.errorString().toStdString();
        return 1;
    }
    screen.frame();
    // The idle time after the first frame, before a person's first click: the outline makes its
    // spare rows then.
    const auto idleUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    while (std::chrono::steady_clock::now() < idleUntil)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QQuickItem* list = bench::findNamed(page, QStringLiteral("explorerLines"));

    const NodeID wide = *nodeAtPath(model.tree()->tree, "/bench/home/wide");
    const double open = screen.timedDraw([&] { model.setExpanded(true, wide); });
    const double rowsArriving =
        countedStep("rowsArriving", [&] { return longestUntilSettled(screen, model, "rowsArriving"); });
    const auto lines = static_cast<long>(model.lineCount());

    // As dragging the scroll bar to its end moves it.
    const double scroll = countedStep("scrollToEnd", [&] {
        return screen.timedDraw([&] {
            list->setProperty("contentY", list->property("originY").toDouble() +
                                              list->property("contentHeight").toDouble() - list->height());
        });
    });
    const int rowsMade = bench::countMade(list, QStringLiteral("explorerRow"));
    const int rowsVisible = int(list->height() / 34) + 1;
    const int cacheRows = int(2 * list->property("cacheBuffer").toDouble() / 34) + 1;

    model.setFocus(model.lineRows().front().id);
    screen.frame();
    const long target = std::min<long>(50'000, lines - 1);
    const ExplorerRow::ID far = model.lineRows()[std::size_t(target)].id;
    const double focus =
        countedStep("focus50000", [&] { return screen.timedDraw([&] { model.setFocus(far); }); });
    const double check = screen.timedDraw([&] { model.setChecked(true, far); });

    const double searchStart = screen.timedDraw([&] { model.setSearchText("file-1"); });
    const double searchArriving =
        countedStep("searchArriving", [&] { return longestUntilSettled(screen, model, "searchArriving"); });
    const bool searched = model.search() && model.search()->result.total > 0;

    QQuickItem* sortMenu = bench::findNamed(page, QStringLiteral("sortMenu"));
    const double menu = screen.timedDraw([&] { QMetaObject::invokeMethod(sortMenu, "clicked"); });
    const bool menuOpen = sortMenu->property("isOpen").toBool();
    delete page;

    const double slowest =
        std::max({open, rowsArriving, scroll, focus, check, searchStart, searchArriving, menu});
    const bool withinTargets =
        searched && menuOpen && firstFrame <= 100 && slowest <= 16 && rowsMade <= rowsVisible + cacheRows + 2;
    std::cout << nlohmann::json{{"files", count},
                                {"lines", lines},
                                {"firstFrameMs", firstFrame},
                                {"openFolderMs", open},
                                {"rowsArrivingMs", rowsArriving},
                                {"scrollToEndMs", scroll},
                                {"focus50000Ms", focus},
                                {"checkMs", check},
                                {"searchStartMs", searchStart},
                                {"searchArrivingMs", searchArriving},
                                {"openMenuMs", menu},
                                {"rowsMade", rowsMade},
                                {"rowsVisible", rowsVisible},
                                {"cacheRows", cacheRows},
                                {"searched", searched},
                                {"menuOpen", menuOpen},
                                {"withinTargets", withinTargets}}
                     .dump()
              << std::endl;
    return withinTargets ? 0 : 1;
}

// Frames the window draws in two seconds of running its event loop.
int framesInTwoSeconds(bench::BenchWindow& screen) {
    int frames = 0;
    const auto connection =
        QObject::connect(&screen.window, &QQuickWindow::afterRendering, [&frames] { ++frames; });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(connection);
    return frames;
}

// Lets the frame that showing a view asked for land: the grab draws it at once, but the window's
// own request is still pending and would otherwise be drawn, and counted, inside the next two
// seconds on a quick machine.
void landShown(bench::BenchWindow& screen) {
    bool drawn = false;
    const auto connection =
        QObject::connect(&screen.window, &QQuickWindow::afterRendering, [&drawn] { drawn = true; });
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (!drawn && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(connection);
}

} // namespace

int main(int argc, char** argv) {
    const bool section = argc == 3 && std::strcmp(argv[2], "--section") == 0;
    const auto counted = bench::countArgument(section ? 2 : argc, argv, "explorer-view-bench");
    if (!counted) {
        std::cerr << "usage: explorer-view-bench N [--section]\n";
        return 2;
    }
    bench::preferOffscreen();
    QGuiApplication app(argc, argv);
    (void)QFontMetricsF(QGuiApplication::font()).height();
    if (!section)
        return viewsBench(*counted);

    Fixture scanned = fixture(madeTree(*counted));
    ExplorerModel& model = *scanned.model;
    scanned.showScanned();

    bench::BenchWindow screen;
    // First the gate of a disk never scanned, whose tree breathes (it also loads the section's
    // types, as the window has long done when a person opens the section), then a tree at rest.
    Fixture idle = fixture(std::nullopt);
    QQuickItem* gatePage = makeScreen(screen, *idle.model);
    screen.frame();
    landShown(screen);
    const int breathing = framesInTwoSeconds(screen);
    delete gatePage;
    QQmlComponent rest(&screen.engine);
    rest.setData("import Kelvarin.Explorer\nSleepingTreeView { width: 760; height: 470; isLive: false; "
                 "names: ['a', 'b'] }\n",
                 QUrl());
    auto* resting = qobject_cast<QQuickItem*>(rest.create());
    resting->setParentItem(screen.window.contentItem());
    screen.frame();
    landShown(screen);
    const int atRest = framesInTwoSeconds(screen);
    delete resting;

    QQuickItem* page = nullptr;
    const double firstFrame =
        countedStep("firstFrame", [&] { return screen.timed([&] { page = makeScreen(screen, model); }); });
    if (!page)
        return 1;
    settle(model);
    screen.frame();
    // The card is made in the idle time after the first frame, as the window's frames leave it.
    const auto madeBy = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    QQuickItem* cardSlot = bench::findNamed(page, QStringLiteral("explorerCardSlot"));
    while (cardSlot && cardSlot->property("status").toInt() != 1 && std::chrono::steady_clock::now() < madeBy)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // And the rest of the idle time before a person's first click (the outline's spare rows).
    const auto idleUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    while (std::chrono::steady_clock::now() < idleUntil)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const bool working = bench::countShown(page, QStringLiteral("explorerLines")) == 1;

    const NodeID wide = *nodeAtPath(model.tree()->tree, "/bench/home/wide");
    const double focus =
        countedStep("focusWithCard", [&] { return screen.timed([&] { model.reveal(wide); }); });
    const bool cardShown = cardSlot && cardSlot->property("shows").toBool();
    // Another item focused while the card shows.
    const NodeID music = *nodeAtPath(model.tree()->tree, "/bench/home/Music");
    const double refocus = countedStep("refocus", [&] { return screen.timed([&] { model.reveal(music); }); });
    model.reveal(wide);
    screen.frame();
    // The facts are read on a worker (here at once); what is timed is their arrival on the main
    // thread, which waits in the event queue meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double facts = screen.timed([] {});
    const bool factsIn = model.details() && model.details()->hasFacts;
    delete page;

    const bool withinTargets = working && cardShown && factsIn && firstFrame <= 100 && focus <= 16 &&
                               refocus <= 16 && facts <= 16 && breathing <= 24 && atRest == 0;
    std::cout << nlohmann::json{{"files", *counted},
                                {"firstFrameMs", firstFrame},
                                {"focusWithCardMs", focus},
                                {"refocusMs", refocus},
                                {"factsArrivingMs", facts},
                                {"breathingFramesIn2s", breathing},
                                {"restingFramesIn2s", atRest},
                                {"workingLayout", working},
                                {"cardShown", cardShown},
                                {"factsIn", factsIn},
                                {"withinTargets", withinTargets}}
                     .dump()
              << std::endl;
    return withinTargets ? 0 : 1;
}
