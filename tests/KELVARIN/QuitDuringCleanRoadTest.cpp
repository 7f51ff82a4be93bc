#include "Cleanup/CleanupRunner.h"
#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/PendingResolver.h"
#include "Cleanup/TrashLocator.h"
#include "Features/Review/HistoryQueue.h"
#include "Features/Review/ReviewStore.h"
#include "Features/Shell/OrderlyQuit.h"
#include "Features/Shell/ReviewStoreLink.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "Persistence/HistoryStore.h"
#include "tests/Cleanup/ReviewItemFixture.h"
#include "tests/QtSupport/ReviewCollaborators.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/ChildTest.h"
#include "tests/Support/Sanitizer.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

constexpr char quitFolderVariable[] = "KELVARIN_QUIT_DURING_CLEAN_FOLDER";
// More than two groups of the run: the quit comes at the first result, when the next group is
// recorded and not yet moved, and later groups never begin.
constexpr std::size_t itemCount = 2 * CleanupRunner::moveGroupItems + 100;

TrashEnvironment trashIn(const fs::path& root) {
    return {root / "data", {"/"}, ::getuid()};
}

std::size_t entriesIn(const fs::path& folder) {
    std::error_code none;
    std::size_t count = 0;
    for (auto it = fs::directory_iterator(folder, none); !none && it != fs::directory_iterator(); ++it)
        ++count;
    return count;
}

// The child side: the program's quit handling and its Review store with the real clean. At the
// first result of a long clean the parent is told, sends SIGTERM, and the run waits for the stop;
// the window's thread meanwhile handles nothing, as one far behind the run's progress would not.
TEST(QuitDuringCleanRoad, ChildIsToldToQuitWhileItsWindowIsBusy) {
    const char* folder = std::getenv(quitFolderVariable);
    if (!folder)
        GTEST_SKIP() << "runs only as the child of AQuitStopsTheCleanAfterTheItemInHand";
    int argc = 1;
    char name[] = "kelvarin-tests";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    OrderlyQuit quit;
    ASSERT_TRUE(quit.isInstalled());
    // The history, the Trash and the word of the quit lie where the parent reads them.
    const fs::path root(folder);
    test::TempTree tree{root};
    HistoryQueue queue;
    const auto provider = test::historyAt(root / "history/history.sqlite");
    auto clock = std::make_shared<std::atomic<double>>(1000);
    auto c = test::reviewCollaborators(provider, queue, tree.path("home").string(),
                                       [clock] { return clock->fetch_add(1) + 1; });
    const auto real = ReviewStore::runnerCleanup(provider, nullptr, c.now, trashIn(root),
                                                 [](const AbsentApp&) { return true; });
    struct Run {
        std::mutex lock;
        std::condition_variable changed;
        bool started = false;
        bool ended = false;
    };
    auto run = std::make_shared<Run>();
    const fs::path trashFiles = root / "data/Trash/files";
    const fs::path movedAtQuit = root / "moved-at-quit";
    c.cleanup = [real, run, trashFiles,
                 movedAtQuit](const std::vector<ReviewItem>& items, const ReviewStore::RunningApps& apps,
                              const ReviewStore::ProgressCallback& progress,
                              const ReviewStore::FreeingCallback& freeing, std::stop_token stop) {
        {
            std::lock_guard hold(run->lock);
            run->started = true;
        }
        run->changed.notify_all();
        const auto toldAt = [&, stop](const CleanupProgress& value) {
            progress(value);
            if (value.completed != 1)
                return;
            std::ofstream(movedAtQuit) << entriesIn(trashFiles);
            test::ChildTest::tellReady();
            // A guard only: the stop comes as soon as the signal is heard.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!stop.stop_requested() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        CleanupRunResult result = real(items, apps, toldAt, freeing, stop);
        {
            std::lock_guard hold(run->lock);
            run->ended = true;
        }
        run->changed.notify_all();
        return result;
    };
    // Never destroyed, as the shared store is not.
    auto* store = new ReviewStore(c);
    ReviewStoreLink link(*store);
    // What the window's thread shows of the run's progress before it hears the quit.
    int progressShown = 0;
    bool quitHeard = false;
    QObject::connect(store, &ReviewStore::phaseChanged, [&] {
        if (const auto* running = store->phaseValue().as<ReviewPhase::Running>();
            running && running->completed > 0 && !quitHeard)
            ++progressShown;
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] {
        quitHeard = true;
        link.flush();
    });
    bool restored = false;
    store->restore([&] { restored = true; });
    test::runUntil([&] { return restored; });
    std::vector<ReviewItem> items;
    for (std::size_t i = 0; i < itemCount; ++i)
        items.push_back(test::measuredItem(tree.file("work/" + std::to_string(i) + ".bin", 10)));
    store->add(items, {});
    ASSERT_TRUE(store->clean());
    {
        std::unique_lock hold(run->lock);
        while (!run->started) {
            hold.unlock();
            QCoreApplication::processEvents();
            hold.lock();
        }
        // The window's thread is busy until the run has ended: it hears nothing of the signal.
        run->changed.wait(hold, [&] { return run->ended; });
    }
    EXPECT_EQ(app.exec(), 0);
    // The run's thousands of results wait for the window as one update: nothing stands between the
    // window's thread and the quit.
    EXPECT_LE(progressShown, 1);
    const int code = ::testing::Test::HasFailure() ? 1 : 0;
    exitAtOnceIfThreadsAtWork(code);
    std::exit(code);
}

// The session's SIGTERM during a long clean, while the window's thread is far behind: the run stops
// after the item in hand, every item not moved is recorded cancelled in place, the session is
// finished, and the next start's settling finds nothing to change. The window's thread, once free,
// hears the quit after at most one update of the run's progress.
TEST(QuitDuringCleanRoad, AQuitStopsTheCleanAfterTheItemInHand) {
    test::TempTree tree;
    test::ChildTest child(
        "QuitDuringCleanRoad.ChildIsToldToQuitWhileItsWindowIsBusy",
        {std::string(quitFolderVariable) + "=" + tree.root().string(), "QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(child.started());
    // Guards only.
    const auto limit = std::chrono::seconds(test::underSanitizer ? 300 : 120);
    ASSERT_TRUE(child.waitReady(limit)) << "the clean never reported a result";
    const auto status = child.signalAndWait(SIGTERM, limit);
    ASSERT_TRUE(status.has_value()) << "the child did not end";
    ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;

    std::size_t movedAtQuit = 0;
    ASSERT_TRUE(std::ifstream(tree.path("moved-at-quit")) >> movedAtQuit);
    ASSERT_GT(movedAtQuit, 0u);
    ASSERT_LT(movedAtQuit, itemCount);
    auto history = HistoryStore::open(tree.path("history/history.sqlite"));
    ASSERT_TRUE(history.has_value());
    HistoryStore& store = **history;
    const auto sessions = store.sessions();
    ASSERT_TRUE(sessions.has_value());
    ASSERT_EQ(sessions->size(), 1u);
    EXPECT_TRUE(sessions->front().finishedAt.has_value());
    const auto rows = store.items(sessions->front().id);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), itemCount);
    std::size_t moved = 0;
    for (const HistoryItem& row : *rows) {
        SCOPED_TRACE(row.originalPath);
        if (row.status == ItemStatus::trashed) {
            ++moved;
            ASSERT_TRUE(row.trashPath);
            EXPECT_TRUE(fs::exists(*row.trashPath));
            EXPECT_FALSE(fs::exists(row.originalPath));
            continue;
        }
        EXPECT_EQ(row.status, ItemStatus::skipped);
        EXPECT_EQ(row.reason, "cancelled");
        EXPECT_TRUE(fs::exists(row.originalPath));
    }
    // The quit came between two items: nothing moved after it.
    EXPECT_EQ(moved, movedAtQuit);
    EXPECT_EQ(entriesIn(tree.path("data/Trash/files")), moved);

    TrashLocator locator;
    locator.environment = trashIn(tree.root());
    const auto settled = PendingResolver{store, FileIdentityReader{}, locator}.resolve(2000);
    ASSERT_TRUE(settled.has_value());
    EXPECT_TRUE(settled->resolved.empty());
    EXPECT_TRUE(settled->unresolved.empty());
    EXPECT_TRUE(settled->closedSessions.empty());
    const auto after = store.items(sessions->front().id);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(*after, *rows);
}

} // namespace
} // namespace kelvarin
