#include "Features/ScanSessions/QuickRescan.h"
#include "FileSystemPrimitives/EventHistory.h"
#include "FileSystemPrimitives/InotifyHub.h"
#include "StorageEngine/IncrementalScanner.h"
#include "StorageEngine/Scanner.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/InotifyFlood.h"
#include "tests/Support/TempTree.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>

namespace kelvarin {
namespace {

using namespace std::chrono_literals;
using Phase = ScanSession::Phase;
using test::runUntil;
using test::settled;

using test::devicePathOf;

// Losses the gate saw at the region's root.
long lossesAt(test::GatedCollector& gate, const std::string& region) {
    std::lock_guard lock(gate.mutex);
    return std::ranges::count_if(gate.events, [&](const RawEvent& e) {
        return e.path == region && e.flags.contains(EventFlags::kernelDropped);
    });
}

// Holds whoever waits until the test lets go, for at most a few seconds.
struct Hold {
    void wait() {
        std::unique_lock lock(mutex);
        waiting = true;
        changed.notify_all();
        changed.wait_for(lock, 5s, [&] { return released; });
        returned = true;
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    bool isWaiting() {
        std::lock_guard lock(mutex);
        return waiting && !released;
    }
    bool hasReturned() {
        std::lock_guard lock(mutex);
        return returned;
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool waiting = false;
    bool released = false;
    bool returned = false;
};

// A history whose arming and catch-up the test holds.
struct HeldHistory final : RescanHistory {
    Hold catchingUp;
    std::uint64_t event = 10;
    HistoryMark mark() override { return HistoryMark{std::nullopt, event++}; }
    CatchUp catchUp(const HistoryMark&, std::stop_token) override {
        catchingUp.wait();
        return CatchUp::needsFullRescan(WatchRescanReason::eventsDropped(EventLoss::kernel));
    }
};

// Runs `act` with an event posted to the main thread's event loop just before it, and then the loop
// until that event ran.
void answerAround(const std::function<void()>& act) {
    bool answered = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { answered = true; }, Qt::QueuedConnection);
    act();
    runUntil([&] { return answered; });
}

} // namespace

// A busy disk overflows the kernel's queue: the loss is one marker, the watches go without a walk
// of the disk, the next quick rescan asks for a full scan at once without arming anything, and the
// full scan arms the region again within the watch budget.
TEST(WatchLoad, AnOverflowIsOneMarkerAndTheNextRescanAsksForAFullScanAtOnce) {
    const long limit = test::queuedEventsLimit();
    if (limit <= 0 || limit > 200'000)
        GTEST_SKIP() << "inotify queue limit " << limit << " is not practical to fill";
    test::TempTree tree;
    tree.folder("docs/a");
    tree.file("flood/a", 1);
    const std::string root = tree.root().string();
    const dev_t device = EventHistory::device(root).value();
    const std::string region = devicePathOf(root, device);
    InotifyHub& hub = InotifyHub::shared();

    auto quick = QuickRescan::make(root);
    ASSERT_TRUE(quick) << "the temporary folder lies on the root file system";
    QuickRescan::Armed armed = quick->beginScan()({});
    ASSERT_TRUE(armed.history);
    ASSERT_TRUE(armed.mark);
    quick->armed(armed);
    ASSERT_TRUE(quick->canReplay());
    const auto before = hub.statistics();
    ASSERT_TRUE(hub.watchBudget());
    EXPECT_LE(hub.watchCount(), *hub.watchBudget());
    EXPECT_GE(hub.watchCount(), 4u); // root, docs, docs/a and flood

    test::GatedCollector gate;
    const auto gateKey = hub.subscribe(device, region, gate, std::nullopt);
    ASSERT_TRUE(gateKey.has_value());
    EXPECT_EQ(hub.statistics().regionWalks, before.regionWalks) << "an armed region is not walked again";
    test::floodQueue(tree, gate, limit);
    gate.open();
    hub.drain();

    EXPECT_EQ(lossesAt(gate, region), 1);
    const auto after = hub.statistics();
    EXPECT_EQ(after.overflows, before.overflows + 1);
    EXPECT_EQ(after.regionWalks, before.regionWalks);
    EXPECT_EQ(hub.watchCount(), 0u);

    ScanConfiguration configuration(root, 1'000'000, std::nullopt,
                                    ScanConfiguration::Priority::userInitiated);
    const ScanResult shown = Scanner().scan(configuration, {}, {});
    const auto outcome = quick->replayFunction()(shown, ChangeSet(), {});
    EXPECT_TRUE(outcome.rescanReason());
    EXPECT_EQ(hub.statistics().regionWalks, before.regionWalks) << "a lost region is not armed by a replay";
    EXPECT_EQ(hub.watchCount(), 0u);

    // The full scan that follows arms the region again.
    armed = quick->beginScan()({});
    ASSERT_TRUE(armed.history);
    EXPECT_EQ(hub.statistics().regionWalks, before.regionWalks + 1);
    EXPECT_GE(hub.watchCount(), 4u);
    EXPECT_LE(hub.watchCount(), *hub.watchBudget());
    hub.unsubscribe(gateKey->key);
}

// Arming walks the disk and a catch-up may wait for its history: both run off the main thread, so
// the window answers at once while a scan starts, and a rescan keeps the shown result meanwhile.
TEST(WatchLoad, TheWindowAnswersWhileAScanArmsItsWatchesAndARescanKeepsTheResult) {
    test::testApplication();
    test::TempTree tree;
    tree.file("docs/a", 4000);
    const std::string root = tree.root().string();
    Hold arming;
    auto history = std::make_shared<HeldHistory>();
    auto session = test::makeSession(root, [&](ScanSession::Dependencies& deps) {
        deps.quick = std::make_unique<QuickRescan>(
            [&arming, history](std::stop_token) {
                arming.wait();
                return history;
            },
            [](const ScanResult& base, const ChangeSet& changes, std::stop_token stop) {
                return IncrementalScanner().update(base, changes, UpdateOptions{}, {}, stop);
            });
    });

    // The arming is held until after the window answered: it cannot have come first.
    answerAround([&] { session->startFullScan(); });
    EXPECT_FALSE(arming.hasReturned()) << "the event loop answered only after the watches were armed";
    EXPECT_EQ(session->phase(), Phase::scanning);
    arming.release();
    runUntil([&] { return settled(*session); });
    ASSERT_EQ(session->phase(), Phase::done);
    ASSERT_TRUE(session->quick()->canReplay());

    answerAround([&] { session->scan(); });
    EXPECT_FALSE(history->catchingUp.hasReturned()) << "the event loop answered only after the catch-up";
    runUntil([&] { return history->catchingUp.isWaiting(); });
    EXPECT_EQ(session->phase(), Phase::updating);
    EXPECT_TRUE(session->hasResult());
    history->catchingUp.release();
    // The history cannot tell: the quick rescan falls back to a full scan.
    runUntil([&] { return session->phase() == Phase::scanning; });
    runUntil([&] { return settled(*session); });
    EXPECT_EQ(session->phase(), Phase::done);
    EXPECT_EQ(session->scanCount(), 2);
}

} // namespace kelvarin
