#include "Features/ScanSessions/QuickRescan.h"
#include "FileSystemPrimitives/EventHistory.h"
#include "StorageEngine/IncrementalScanner.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/TempTree.h"
#include "tests/Support/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace kelvarin {
namespace {

using Phase = ScanSession::Phase;
using test::runUntil;
using test::settled;

// A history whose catch-up answer the test chooses. Shared by every arming, so a late arming may
// take its mark beside the next one.
struct ScriptedHistory final : RescanHistory {
    std::atomic<std::uint64_t> event{10};
    CatchUp answer = CatchUp::needsFullRescan(WatchRescanReason::historyUnavailable());
    HistoryMark mark() override { return HistoryMark{std::nullopt, event++}; }
    CatchUp catchUp(const HistoryMark&, std::stop_token) override { return answer; }
};

std::unique_ptr<QuickRescan> scripted(const std::shared_ptr<ScriptedHistory>& history,
                                      std::function<void()> arming = {}) {
    return std::make_unique<QuickRescan>(
        [history, arming](std::stop_token) {
            if (arming)
                arming();
            return history;
        },
        [](const ScanResult& base, const ChangeSet& changes, std::stop_token stop) {
            return IncrementalScanner().update(base, changes, UpdateOptions{}, {}, stop);
        });
}

TEST(QuickRescan, ReplaysFromTheLiveMarkOfTheLastFullScan) {
    test::testApplication();
    test::TempTree tree;
    tree.file("docs/a", 4000);
    const std::string root = tree.root().string();
    auto session = test::makeSession(root, [&](ScanSession::Dependencies& deps) {
        deps.quick = QuickRescan::make(root);
        // A loaded machine may arm later than the usual head start; this case needs a trusted mark.
        deps.armingHeadStart = std::chrono::minutes(1);
    });
    ASSERT_TRUE(session->quick()) << "the temporary folder lies on the root file system";
    EXPECT_FALSE(session->quick()->canReplay());
    session->scan();
    runUntil([&] { return settled(*session); });
    ASSERT_EQ(session->phase(), Phase::done);
    ASSERT_TRUE(session->quick()->canReplay());
    const auto mark = session->quick()->mark();

    tree.file("docs/b", 3'000'000);
    // The replay's new mark is taken before it catches up, so an event still on its way to the
    // journal is replayed again next time; wait for this one, as a later rescan would find it.
    runUntil([&] { return EventHistory::currentEventID() > mark->eventID; });
    session->scan(); // a replay: the phase turns to updating, the old result stays on screen
    EXPECT_EQ(session->phase(), Phase::updating);
    EXPECT_TRUE(session->hasResult());
    runUntil([&] { return settled(*session); });
    EXPECT_EQ(session->phase(), Phase::done);
    EXPECT_EQ(session->scanCount(), 2);
    EXPECT_GE(session->countedBytes(), 3'000'000);
    EXPECT_EQ(session->lastScan(), session->updatedAt());
    EXPECT_NE(session->quick()->mark(), mark); // committed
}

TEST(QuickRescan, FallsBackToAFullScanWhenTheHistoryCannotTell) {
    test::testApplication();
    test::TempTree tree;
    auto history = std::make_shared<ScriptedHistory>();
    auto session = test::makeSession(
        tree.root().string(), [&](ScanSession::Dependencies& deps) { deps.quick = scripted(history); });
    session->scan();
    runUntil([&] { return settled(*session); });
    const auto mark = session->quick()->mark();
    ASSERT_TRUE(mark);
    session->scan();
    // The refused replay starts a full scan, which takes a new mark.
    runUntil([&] { return session->phase() == Phase::scanning; });
    runUntil([&] { return settled(*session); });
    EXPECT_EQ(session->phase(), Phase::done);
    EXPECT_EQ(session->scanCount(), 2);
    EXPECT_NE(session->quick()->mark(), mark);
}

TEST(QuickRescan, AReplayWithNoChangedFolderStillAdvancesTheMark) {
    test::testApplication();
    test::TempTree tree;
    auto history = std::make_shared<ScriptedHistory>();
    history->answer = CatchUp::changes(FolderChanges{});
    auto session = test::makeSession(
        tree.root().string(), [&](ScanSession::Dependencies& deps) { deps.quick = scripted(history); });
    session->scan();
    runUntil([&] { return settled(*session); });
    const auto mark = session->quick()->mark();
    session->scan();
    runUntil([&] { return settled(*session); });
    EXPECT_EQ(session->scanCount(), 2);
    ASSERT_TRUE(session->quick()->mark());
    EXPECT_GT(session->quick()->mark()->eventID, mark->eventID);
}

// A history slow to arm (a large disk's walk, or one that never ends) holds no scan back: the scan
// counts at once and its result shows while the arming goes on. The mark, taken after the scan
// began, is not trusted: the next scan is a full one, which takes it.
TEST(QuickRescan, ASlowArmingHoldsNoScanBackAndItsMarkIsNotTrusted) {
    test::testApplication();
    test::TempTree tree;
    tree.file("docs/a", 4000);
    auto history = std::make_shared<ScriptedHistory>();
    history->answer = CatchUp::changes(FolderChanges{});
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto session = test::makeSession(tree.root().string(), [&](ScanSession::Dependencies& deps) {
        deps.quick = scripted(history, [release] {
            while (!*release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
    });
    const test::Watchdog guard("a scan whose arming is held", std::chrono::seconds(60));
    session->scan();
    runUntil([&] { return settled(*session); });
    ASSERT_EQ(session->phase(), Phase::done);
    EXPECT_GT(session->countedFiles(), 0);
    EXPECT_FALSE(session->quick()->canReplay());
    *release = true;
    session->scan();
    EXPECT_EQ(session->phase(), Phase::scanning); // a full scan, not a replay
    runUntil([&] { return settled(*session); });
    EXPECT_EQ(session->scanCount(), 2);
    EXPECT_TRUE(session->quick()->canReplay());
}

} // namespace
} // namespace kelvarin
