// Times the Review tray's main-thread steps over N hand-picked files, offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/tray-bench N
// The tray is the real one over the process's real store, in a private home: the N items are
// saved in a fresh history there first and the store restores them as at launch. Each step is the
// call, the events it posts and one drawn frame: opening the tray, unticking one row's group,
// opening its detail and closing the tray. One JSON line of milliseconds, the segments the meter
// drew and the rows the lists made; exit 1 unless the first frame fits 100 ms and every other step
// a 16 ms frame.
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
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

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
    // The slot the window keeps the tray in: made while the tray is open, wide at 1280 points.
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import Kelvarin.Review
        Item {
            Loader {
                objectName: "slot"
                anchors { right: parent.right; top: parent.top; bottom: parent.bottom; margins: 14 }
                active: ReviewStore.isTrayOpen
                sourceComponent: ReviewTray { store: ReviewStore; isWide: true }
            }
        })",
                      QUrl());
    if (!component.isReady()) {
        std::cerr << component.errorString().toStdString();
        return 1;
    }
    auto* root = qobject_cast<QQuickItem*>(component.create(engine.rootContext()));
    root->setParentItem(window.contentItem());
    root->setSize(window.size());

    const auto timed = [&](const std::function<void()>& step) { return screen.timed(step); };
    screen.frame();

    const std::uint64_t resolvesBefore = ColorSchemeScope::resolves();
    const double firstFrame = timed([&] { store.setTrayOpen(true); });
    const std::uint64_t openResolves = ColorSchemeScope::resolves() - resolvesBefore;
    const int segments = countShown(root, QStringLiteral("meterSegment"));
    const QVariantList groups = store.groups();
    const QString middle = groups[groups.size() / 2].toMap().value("id").toString();
    const double idle = timed([] {});
    const double tick = timed([&] { store.selectGroup(middle, false); });
    const double openDetail = timed([&] { store.openDetail(middle); });
    const bool detailShown = store.detailGroupIDText() == middle && countShown(root, "detailItem") == 1;
    QQuickItem* list = findNamed(root, QStringLiteral("trayList"));
    const int rowsMade = list ? countMade(list, QStringLiteral("trayRow")) : -1;
    const double closeDetail = timed([&] { store.closeDetail(); });
    const double close = timed([&] { store.setTrayOpen(false); });

    const double slowest = std::max({tick, openDetail, closeDetail, close});
    const bool withinTargets = firstFrame <= 100 && slowest <= 16 && detailShown;
    std::cout << nlohmann::json{{"items", count},
                                {"groups", groups.size()},
                                {"firstFrameMs", firstFrame},
                                {"idleFrameMs", idle},
                                {"tickMs", tick},
                                {"openDetailMs", openDetail},
                                {"closeDetailMs", closeDetail},
                                {"closeTrayMs", close},
                                {"detailShown", detailShown},
                                {"meterSegments", segments},
                                {"trayRowsMade", rowsMade},
                                {"schemeResolvesOnOpen", openResolves},
                                {"withinTargets", withinTargets}}
                     .dump()
              << std::endl;
    delete root;
    return withinTargets ? 0 : 1;
}
