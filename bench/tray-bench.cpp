// Times the Review tray's main-thread steps over N hand-picked files, offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/tray-bench N
// The tray is the real one in the window's own slot over the process's real store, in a private
// home: the N items are saved in a fresh history there first and the store restores them as at
// launch. The slot makes the tray between frames while the window draws on (how long, and its
// slowest frame meanwhile). Each step is then the call, the events it posts and one frame drawn as
// the window draws its own: opening the tray (and the slowest frame of its slide), unticking one
// row's group, opening its detail (and, once the tray has narrowed again, another group's) and
// closing the tray. One JSON line of milliseconds (and of the main thread's processor time), the
// segments the meter drew and the rows the lists made; exit 1 unless the first frame fits 100 ms
// and every other step a 16 ms frame.
#include "Cleanup/ReviewItemCodec.h"
#include "Features/HUD/ColorSchemeScope.h"
#include "Features/Review/ReviewStore.h"
#include "Persistence/HistoryStore.h"
#include "Rules/RuleSet.h"
#include "bench/BenchWindow.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif

#include <cstdlib>
#include <ctime>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

using namespace kelvarin;

namespace {

ReviewItem picked(long i) {
    ReviewItem fields;
    fields.id = Uuid::random();
    fields.url = FileURL::fromPath("/home/u/Videos/film-" + std::to_string(i) + ".mp4");
    // A disk that is not mounted here: restoring keeps the item without looking for its file.
    fields.fileIdentity = FileIdentity{"tray-bench-volume", 1'000'000u + static_cast<std::uint64_t>(i),
                                       4096 + i, 700'000'000.0};
    fields.source = ModuleID::largeFiles;
    fields.ruleID = std::string(RuleSet::filesUserPickedID);
    fields.allocatedSize = 100'000'000 + (i * 7919) % 900'000'000;
    fields.risk = Risk::review;
    fields.confidence = Confidence::high;
    fields.action = RuleAction::moveToTrash;
    fields.scannedAt = 700'000'000.0;
    return ReviewItem::make(std::move(fields), true);
}

using bench::countMade;
using bench::countShown;
using bench::findNamed;

} // namespace

int main(int argc, char** argv) {
    const auto counted = bench::countArgument(argc, argv, "tray-bench");
    if (!counted)
        return 2;
    const long count = *counted;
    bench::preferOffscreen();
    // A private home before anything reads one: the history, the saved list, the Trash.
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        ::setenv(name, (home.path() + '/' + name).toLocal8Bit().constData(), 1);
    ::unsetenv("XCODE_RUNNING_FOR_PREVIEWS");
    QGuiApplication app(argc, argv);

    // The saved list, written as the store writes it.
    {
        const auto path = HistoryStore::defaultPath();
        auto history = path ? HistoryStore::open(*path) : std::unexpected(HistoryOpenError{});
        if (!history) {
            std::cerr << "tray-bench: no history could be made in " << home.path().toStdString() << "\n";
            return 1;
        }
        std::vector<SavedReviewItem> rows;
        rows.reserve(std::size_t(count));
        for (long i = 0; i < count; ++i)
            if (auto row = ReviewItemCodec::encode(picked(i), 700'000'100.0))
                rows.push_back(std::move(*row));
        if (!(*history)->saveReviewItems(rows)) {
            std::cerr << "tray-bench: the list could not be saved\n";
            return 1;
        }
    }
    ReviewStore& store = ReviewStore::shared();
    bool restored = false;
    store.restore([&] { restored = true; });
    while (!restored)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (store.itemCount() != count) {
        std::cerr << "tray-bench: " << store.itemCount() << " of " << count << " items restored\n";
        return 1;
    }
    (void)store.groupCount(); // the presentation the tray reads, made before anything is timed
    QCoreApplication::processEvents();
    (void)QFontMetricsF(QGuiApplication::font()).height();

    bench::BenchWindow screen;
    QQuickWindow& window = screen.window;
    QQmlEngine& engine = screen.engine;
    // The window's slot for the tray, as the window places it (wide, at 1280 points), making the
    // tray between frames as a window's engine does.
    engine.setIncubationController(window.incubationController());
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Kelvarin.Review
        Item {
            ReviewTraySlot {
                anchors { right: parent.right; top: parent.top; bottom: parent.bottom; margins: 14 }
                store: ReviewStore
                isWide: true
            }
        })",
                      QUrl());
    if (!component.isReady()) {
        std::cerr << component.errorString().toStdString();
        return 1;
    }
    const auto preloadStart = std::chrono::steady_clock::now();
    auto* root = qobject_cast<QQuickItem*>(component.create(engine.rootContext()));
    root->setParentItem(window.contentItem());
    root->setSize(window.size());
    QQuickItem* slot = findNamed(root, QStringLiteral("reviewTraySlot"));

    const auto timed = [&](const std::function<void()>& step) { return screen.timedDraw(step); };
    // A timed step's milliseconds, with the main thread's processor time beside them (the load of
    // the machine stretches the first far more than the second).
    nlohmann::json processor;
    const auto threadMs = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    };
    // Under `valgrind --tool=callgrind --collect-atstart=no` each step's instructions are also
    // collected alone and dumped under the step's name.
    const auto measured = [&](const char* name, const std::function<void()>& step) {
        const double before = threadMs();
        CALLGRIND_TOGGLE_COLLECT;
        const double wall = timed(step);
        CALLGRIND_TOGGLE_COLLECT;
        processor[name] = threadMs() - before;
        CALLGRIND_DUMP_STATS_AT(name);
        return wall;
    };
    // The window goes on drawing at 60 frames a second while the tray is made: the slowest of those
    // frames is what making it costs a person looking at the window.
    const auto drawFor = [&](auto until) {
        double slowest = 0;
        for (int extra = 0; extra < 3;) {
            const auto began = std::chrono::steady_clock::now();
            slowest = std::max(slowest, timed([] {}));
            std::this_thread::sleep_until(began + std::chrono::milliseconds(16));
            extra += until() ? 1 : 0;
        }
        return slowest;
    };
    const double preloadFrame =
        drawFor([&] { return slot && slot->property("item").value<QObject*>() != nullptr; });
    const double preload =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - preloadStart).count();

    const std::uint64_t resolvesBefore = ColorSchemeScope::resolves();
    const double firstFrame = measured("firstFrame", [&] { store.setTrayOpen(true); });
    const std::uint64_t openResolves = ColorSchemeScope::resolves() - resolvesBefore;
    // The frames of its slide in from the edge.
    const auto slideEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    const double slideFrame = drawFor([&] { return std::chrono::steady_clock::now() > slideEnd; });
    const int segments = countShown(root, QStringLiteral("meterSegment"));
    // The middle group's id, and the count; the list itself is let go, as no view holds it.
    const auto [groupCount, middle] = [&] {
        const QVariantList groups = store.groups();
        return std::pair{groups.size(), groups[groups.size() / 2].toMap().value("id").toString()};
    }();
    const double idle = timed([] {});
    const double tick = measured("tick", [&] { store.selectGroup(middle, false); });
    const double openDetail = measured("openDetail", [&] { store.openDetail(middle); });
    const bool detailShown = store.detailGroupIDText() == middle && countShown(root, "detailItem") == 1;
    QQuickItem* list = findNamed(root, QStringLiteral("trayList"));
    const int rowsMade = list ? countMade(list, QStringLiteral("trayRow")) : -1;
    const double closeDetail = measured("closeDetail", [&] { store.closeDetail(); });
    // Another group's detail, once the tray has narrowed again: the parts made for the first are
    // filled again.
    const auto narrowed = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    (void)drawFor([&] { return std::chrono::steady_clock::now() > narrowed; });
    const QString other = [&] {
        const QVariantList groups = store.groups();
        return groups[groups.size() / 4].toMap().value("id").toString();
    }();
    const double openOtherDetail = measured("openOtherDetail", [&] { store.openDetail(other); });
    const bool otherShown = store.detailGroupIDText() == other && countShown(root, "detailItem") == 1;
    (void)measured("closeOtherDetail", [&] { store.closeDetail(); });
    const auto closed = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    (void)drawFor([&] { return std::chrono::steady_clock::now() > closed; });
    const double close = measured("closeTray", [&] { store.setTrayOpen(false); });

    const double slowest = std::max({tick, openDetail, closeDetail, openOtherDetail, close});
    const bool withinTargets = firstFrame <= 100 && slowest <= 16 && detailShown && otherShown;
    std::cout << nlohmann::json{{"items", count},
                                {"groups", groupCount},
                                {"preloadMs", preload},
                                {"preloadSlowestFrameMs", preloadFrame},
                                {"firstFrameMs", firstFrame},
                                {"slideSlowestFrameMs", slideFrame},
                                {"idleFrameMs", idle},
                                {"tickMs", tick},
                                {"openDetailMs", openDetail},
                                {"closeDetailMs", closeDetail},
                                {"openOtherDetailMs", openOtherDetail},
                                {"closeTrayMs", close},
                                {"detailShown", detailShown && otherShown},
                                {"meterSegments", segments},
                                {"trayRowsMade", rowsMade},
                                {"schemeResolvesOnOpen", openResolves},
                                {"processorMs", processor},
                                {"withinTargets", withinTargets}}
                     .dump()
              << std::endl;
    delete root;
    return withinTargets ? 0 : 1;
}
