// Times the Trash page's main-thread steps over N entries, a tenth of them ours, offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/trash-page-bench N
// The page is the real one over the real model; only its reader is a fake that hands over a made
// snapshot. Each step is the call, the events it posts and one drawn frame; the snapshot's figures
// and the comparison with the last one are worked out beforehand, as the read does on its thread.
// One JSON line of milliseconds, the rows the lists made, and whether every step after the first
// frame fits a 16 ms frame and the first frame 100 ms (exit 1 when not).
#include "Features/Recovery/RecoveryModel.h"
#include "Features/Review/HistoryProvider.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/Trash/TrashModel.h"
#include "bench/BenchWindow.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <chrono>
#include <iostream>
#include <string>

using namespace kelvarin;

namespace {

TrashSnapshot snapshotOf(long count, std::int64_t offset) {
    TrashVolume volume{"Bench", "/bench/Trash/files", TrashVolume::Access::readable, {}};
    volume.entries.reserve(std::size_t(count));
    for (long i = 0; i < count; ++i) {
        const std::string name = "item-" + std::to_string(i);
        TrashEntry entry{
            "/bench/Trash/files/" + name, name, 4096 + (i * 7919) % 1'000'000 + offset, false, {}};
        if (i % 10 == 0) {
            HistoryItem owner;
            owner.id = Uuid::random();
            owner.originalPath = "/home/u/" + name;
            owner.trashPath = entry.path;
            owner.status = ItemStatus::trashed;
            owner.sourceModule = i % 20 == 0 ? "QZ-05" : "QZ-08";
            owner.allocatedSize = entry.bytes;
            entry.owner = std::move(owner);
        }
        volume.entries.push_back(std::move(entry));
    }
    return {{std::move(volume)}, {}, {}};
}

} // namespace

int main(int argc, char** argv) {
    const auto counted = bench::countArgument(argc, argv, "trash-page-bench");
    if (!counted)
        return 2;
    const long count = *counted;
    bench::preferOffscreen();
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    auto history = std::make_shared<HistoryProvider>(
        [path = folder.filePath("history.sqlite").toStdString()]()
            -> std::expected<std::filesystem::path, std::string> { return std::filesystem::path(path); });
    HistoryQueue queue;
    RecoveryModel recovery(history, queue);
    TrashModel model(history, queue, recovery);

    // Made before anything is timed: the snapshots, their figures, and how they compare.
    auto first = std::make_shared<const TrashSnapshot>(snapshotOf(count, 0));
    auto second = std::make_shared<const TrashSnapshot>(snapshotOf(count, 1));
    auto secondFigures = std::make_shared<const TrashFigures>(TrashFigures::of(second));
    const bool changed = *second != *first;
    model.setReader([first](const std::vector<HistoryItem>&, std::stop_token) { return *first; });
    model.applyRead(first, std::make_shared<const TrashFigures>(TrashFigures::of(first)),
                    model.sharedSnapshot(), true);

    // The model's own share of applying a read, with no page over it.
    const auto modelStart = std::chrono::steady_clock::now();
    model.applyRead(second, secondFigures, first, changed);
    const double applyModel =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - modelStart).count();
    model.applyRead(first, std::make_shared<const TrashFigures>(TrashFigures::of(first)), second, changed);

    // The process's font database is set up long before the application shows this page.
    (void)QFontMetricsF(QGuiApplication::font()).height();

    bench::BenchWindow screen;
    QQuickWindow& window = screen.window;
    double firstFrame = 0;
    QQuickItem* page = screen.showScreen("import Kelvarin.Trash\nTrashScreen {}\n",
                                         static_cast<QObject*>(&model), firstFrame);
    if (!page)
        return 1;
    // The page reads on appearing; that read is the fake's and changes nothing.
    while (!queue.isIdle())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    screen.frame();

    const double idle = screen.timed([] {}); // a frame with nothing changed: the cost of drawing alone
    const double apply = screen.timed([&] { model.applyRead(second, secondFigures, first, changed); });
    first.reset(); // its memory goes when the next step's measure starts, off the clock
    const double toggleAll = screen.timed([&] { model.toggleAll(); });
    const double toggleOne = screen.timed([&] { model.toggle(0); });
    QQuickItem* list = bench::findNamed(page, QStringLiteral("trashList"));
    const double scroll = screen.timed(
        [&] { list->setProperty("contentY", list->property("contentHeight").toDouble() - list->height()); });
    const int rowsShown = bench::countShown(page, QStringLiteral("trashMineRow"));
    const double cacheRows = 2 * list->property("cacheBuffer").toDouble() / 46;
    const int rowsVisible = int(list->height() / 46) + 1;
    model.toggleAll(); // some were checked: now all are
    screen.frame();
    const double confirm = screen.timed([&] { model.setConfirming(true); });
    const int confirmationRows = bench::countShown(window.contentItem(), QStringLiteral("confirmationRow"));

    const double slowest = std::max({apply, toggleAll, toggleOne, scroll, confirm});
    const bool withinTargets =
        firstFrame <= 100 && slowest <= 16 && rowsShown <= rowsVisible + int(cacheRows) + 2;
    std::cout << nlohmann::json{{"entries", count},
                                {"mine", model.mineList()->count()},
                                {"firstFrameMs", firstFrame},
                                {"idleFrameMs", idle},
                                {"applyMs", apply},
                                {"applyModelOnlyMs", applyModel},
                                {"toggleAllMs", toggleAll},
                                {"toggleOneMs", toggleOne},
                                {"scrollToEndMs", scroll},
                                {"confirmAllMs", confirm},
                                {"checked", model.deletableCount()},
                                {"mineRowsMade", rowsShown},
                                {"mineRowsVisible", rowsVisible},
                                {"confirmationRowsMade", confirmationRows},
                                {"withinTargets", withinTargets}}
                     .dump()
              << std::endl;
    delete page;
    return withinTargets ? 0 : 1;
}
