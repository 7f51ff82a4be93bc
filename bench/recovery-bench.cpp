// Times Recovery over one cleanup session of N trashed items in a private history: the load body
// off the main thread, the model's apply of its result, and one put back of all N as "Put all back"
// asks it (exit 1 unless all go back, and for N of 10,000 or more within 1.5 s per 10,000).
//
// Usage: recovery-bench DIR N
// DIR is made with a marker file, or must already hold that marker: the benchmark never runs on a
// folder it did not make. The Trash lives under DIR/data ($XDG_DATA_HOME), the history is
// DIR/history.sqlite. The session of N items in the Trash is set up untimed and is found again by
// later runs; a run ends with the items put back, so the next run cleans them again first.
#include "Cleanup/CleanupRunner.h"
#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/ItemDate.h"
#include "Cleanup/TrashMover.h"
#include "Features/Recovery/RecoveryLoad.h"
#include "Features/Recovery/RecoveryModel.h"
#include "bench/BenchCleanRun.h"
#include "bench/BenchFolder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace kelvarin;
namespace fs = std::filesystem;

namespace {

double now() {
    return ItemDate::fromTimePoint(std::chrono::system_clock::now());
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The newest session when it holds `count` items in the Trash.
std::optional<HistorySession> readySession(HistoryStore& store, long count) {
    const auto sessions = store.sessions();
    if (!sessions || sessions->empty())
        return std::nullopt;
    const auto items = store.items(sessions->front().id);
    if (!items)
        return std::nullopt;
    const auto trashed = std::ranges::count(*items, ItemStatus::trashed, &HistoryItem::status);
    return trashed == count ? std::optional(sessions->front()) : std::nullopt;
}

// Cleans the fixture files into the Trash as one session. Without a rule each file is a row of its
// own: the panel shows all N.
bool setUp(HistoryStore& store, const fs::path& items, long count) {
    fs::create_directories(items);
    const FileIdentityReader reader;
    std::vector<ReviewItem> review;
    for (long i = 0; i < count; ++i) {
        const fs::path path = items / ("file-" + std::to_string(i) + ".tmp");
        if (!fs::exists(path))
            std::ofstream(path) << "fixture " << i << '\n';
        auto item = bench::trashItemFor(path.string(), reader);
        if (!item)
            return false;
        review.push_back(std::move(*item));
    }
    const auto result = bench::cleanIntoTrash(store, review, now);
    return result.as<CleanupRunResult::Finished>() != nullptr;
}

// Runs the event loop until `finished` holds, asleep between events as the program's own main
// thread is: processEvents with a time limit returns at once when nothing is queued, and a loop of it
// would spin, taking a processor from the put back it times. The tick wakes it to look again.
void runUntil(const std::function<bool()>& finished) {
    QTimer tick;
    tick.start(5);
    while (!finished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
}

} // namespace

int main(int argc, char** argv) {
    const auto folder = bench::claimFolder(argc, argv, "recovery-bench");
    if (!folder)
        return 2;
    const fs::path dir = folder->dir;
    const long count = folder->count;
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);

    const fs::path historyPath = dir / "history.sqlite";
    auto history = std::make_shared<HistoryProvider>(
        [historyPath]() -> std::expected<fs::path, std::string> { return historyPath; });
    auto opened = history->store();
    if (!opened) {
        std::fprintf(stderr, "the history cannot be opened: %s\n", opened.error().c_str());
        return 1;
    }
    HistoryStore& store = **opened;
    auto start = std::chrono::steady_clock::now();
    if (!readySession(store, count)) {
        (void)store.pruneSessions(std::nullopt);
        if (!setUp(store, dir / "items", count) || !readySession(store, count)) {
            std::fprintf(stderr, "the fixture could not be cleaned into the Trash\n");
            return 1;
        }
    }
    const double setUpSeconds = secondsSince(start);

    RecoveryLoad::Input input{std::nullopt, {.now = now(), .locale = "en_US", .home = dir.string()}, {}, {}};
    start = std::chrono::steady_clock::now();
    auto loaded = RecoveryLoad::run(store, input);
    const double loadSeconds = secondsSince(start);
    if (!loaded) {
        std::fprintf(stderr, "the load failed: %s\n", loaded.error().c_str());
        return 1;
    }
    const std::size_t rows = loaded->empty() ? 0 : loaded->front().rows->size();

    std::vector<Uuid> ids;
    if (!loaded->empty())
        for (const HistoryItem& item : loaded->front().entry.restorableItems())
            ids.push_back(item.id);

    // What the model does on the main thread with a load's result: its lists take the sessions and
    // the newest session's rows.
    HistoryQueue queue;
    RecoveryModel model(history, queue);
    start = std::chrono::steady_clock::now();
    model.applyLoad(std::move(*loaded));
    const double applySeconds = secondsSince(start);
    bool done = false;
    start = std::chrono::steady_clock::now();
    model.putBack(ids, [&done] { done = true; });
    runUntil([&done] { return done; });
    const double putBackSeconds = secondsSince(start);
    runUntil([&queue] { return queue.isIdle(); });
    const auto after = store.itemsWithStatus(std::array{ItemStatus::restored});
    const long restored = after ? static_cast<long>(after->size()) : 0;
    (void)store.pruneSessions(std::nullopt);

    std::printf("{\"items\":%ld,\"setUpSeconds\":%.3f,\"loadSeconds\":%.3f,\"applyMilliseconds\":%.3f,"
                "\"putBackSeconds\":%.3f,\"rows\":%zu,\"putBack\":%ld,\"failure\":\"%s\"}\n",
                count, setUpSeconds, loadSeconds, applySeconds * 1000.0, putBackSeconds, rows, restored,
                model.failure().value_or("").c_str());
    // The target: 10,000 items back within 1.5 s through the screens' path, in proportion above.
    const bool withinTarget = count < 10'000 || putBackSeconds <= 1.5 * static_cast<double>(count) / 10'000.0;
    if (!withinTarget)
        std::fprintf(stderr, "the put back took longer than its target\n");
    return restored == count && withinTarget ? 0 : 1;
}
