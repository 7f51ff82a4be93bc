/*
 * Drives one scan session through its phases: scanning, updating, stopping, failing and being
 * disconnected. Most tests replace some of the session's dependencies to force a situation, start
 * the work, and pump with runUntil until the session settles or a callback answers. The phase,
 * scan count and revision are then compared, since they tell whether work was started, counted and
 * published. Work runs beside the test, so latches and flags mark the points where the order
 * matters.
 */
#include "Features/ScanSessions/ScanSession.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/TempTree.h"
#include "tests/Support/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>

namespace kelvarin {
namespace {

using Phase = ScanSession::Phase;
using test::runUntil;
using test::settled;
using test::TempTree;

struct ScanSessionTest : ::testing::Test {
    void SetUp() override { test::testApplication(); }
};

TEST_F(ScanSessionTest, ScansUpdatesAndPublishesWithOneRevisionEach) {
    TempTree tree;
    tree.file("a/big", 3'000'000);
    tree.file("b/small", 10);
    const std::string root = tree.root().string();
    auto session = test::makeSession(root);
    EXPECT_EQ(session->phase(), Phase::idle);
    EXPECT_TRUE(session->volume().has_value());

    session->scan();
    // The phase and the count change inside scan() itself, so they can be checked before any
    // waiting.
    EXPECT_EQ(session->phase(), Phase::scanning);
    EXPECT_EQ(session->scanCount(), 1);
    session->scan(); // busy: nothing
    session->startFullScan();
    // The two calls made while busy are dropped, neither counted nor queued for later.
    EXPECT_EQ(session->scanCount(), 1);
    runUntil([&] { return settled(*session); });
    ASSERT_EQ(session->phase(), Phase::done);
    ASSERT_TRUE(session->result());
    // Once done, the counted bytes are the allocated size of the result's root, and the preview
    // and the updating bytes are empty again.
    EXPECT_EQ(session->countedBytes(), session->result()->tree.allocatedSize(session->result()->tree.root));
    EXPECT_GE(session->countedBytes(), 3'000'000);
    EXPECT_TRUE(session->preview().nodes.empty());
    EXPECT_EQ(session->updatingBytes(), 0);
    // The time of a scan is its start, not its end: a change made while it ran may be absent from
    // the result.
    EXPECT_EQ(session->lastScan(), session->result()->startedAt);
    const int revision = session->revision();

    // An update of kind change: the old result stays while it runs, the scan count stays.
    tree.file("a/more", 2'000'000);
    ChangeSet changes;
    // The new file lies directly in "a", so a shallow look at that folder finds it.
    changes.insert(tree.path("a").string(), ChangeSet::Depth::shallow);
    // The outer optional says whether the callback has run, the inner one whether an update was
    // applied. With a single optional, "no answer yet" and "refused" would look the same.
    std::optional<std::optional<ScanUpdate>> given;
    // The empty third argument leaves the work to the session's own update function; other tests
    // pass a function there to script the outcome.
    session->update(changes, ScanSession::UpdateKind::change, {},
                    [&](auto update) { given = std::move(update); });
    EXPECT_EQ(session->phase(), Phase::updating);
    EXPECT_TRUE(session->hasResult());
    runUntil([&] { return given.has_value(); });
    ASSERT_TRUE(*given);
    EXPECT_EQ(session->phase(), Phase::done);
    EXPECT_EQ(session->scanCount(), 1);
    EXPECT_EQ(session->revision(), revision + 1);
    // 3,000,000 and 2,000,000 bytes make at least 5,000,000; allocated sizes are rounded to
    // blocks, so an exact value would depend on the file system.
    EXPECT_GE(session->countedBytes(), 5'000'000);
    EXPECT_TRUE(session->updatedAt());
}

TEST_F(ScanSessionTest, FullScansEnterTheMountPointsTheSessionJoins) {
    TempTree tree;
    const std::string root = tree.root().string();
    std::optional<std::vector<std::string>> entered;
    auto session = test::makeSession(root, [&](ScanSession::Dependencies& deps) {
        deps.firmlinks = {root + "/home"};
        deps.scan = [&entered](const ScanConfiguration& configuration, const auto&, std::stop_token) {
            // Keeps what the session passed on. Being an optional, it also fails the comparison
            // below if the scan never ran.
            entered = configuration.firmlinks;
            return test::emptyFolderScan(configuration.rootPath);
        };
    });
    session->startFullScan();
    runUntil([&] { return settled(*session); });
    EXPECT_EQ(entered, std::vector<std::string>{root + "/home"});
}

TEST_F(ScanSessionTest, RefusesUpdatesWhileBusyOrWithoutAResult) {
    TempTree tree;
    auto session = test::makeSession(tree.root().string());
    std::optional<std::optional<ScanUpdate>> given;
    session->update(ChangeSet(), ScanSession::UpdateKind::change, {},
                    [&](auto update) { given = std::move(update); });
    // A refusal is also told through the callback, so the caller gets an answer either way; the
    // phase and the revision stay as they were.
    runUntil([&] { return given.has_value(); });
    EXPECT_FALSE(*given);
    EXPECT_EQ(session->phase(), Phase::idle);
    EXPECT_EQ(session->revision(), 0);
}

TEST_F(ScanSessionTest, StopEndsInStoppedWithThePartialResult) {
    TempTree tree;
    tree.file("x", 10);
    // Lets the test wait until the worker is inside the scan, so that stop() meets running work
    // and not a scan that has yet to begin.
    std::latch started(1);
    auto session = test::makeSession(tree.root().string(), [&](ScanSession::Dependencies& deps) {
        // The original function is copied first because the assignment below replaces it.
        auto real = deps.scan;
        // Holds the scan until it is asked to stop, then lets the real scanner give its result.
        deps.scan = [&started, real](const ScanConfiguration& configuration, const auto& progress,
                                     std::stop_token stop) {
            started.count_down();
            std::mutex lock;
            std::condition_variable_any wake;
            std::unique_lock hold(lock);
            // The predicate is never true and nobody notifies, so only the stop request ends this
            // wait.
            wake.wait(hold, stop, [] { return false; });
            // The empty token never asks for a stop, so the real scanner runs through and returns
            // a result although the session was stopped.
            return real(configuration, progress, {});
        };
    });
    session->stop(); // idle: nothing
    session->scan();
    started.wait();
    session->stop();
    runUntil([&] { return settled(*session); });
    EXPECT_EQ(session->phase(), Phase::stopped);
    EXPECT_TRUE(session->result());
    EXPECT_TRUE(session->preview().nodes.empty());
    EXPECT_GE(session->revision(), 1);
}

// Work that ignores every stop, as a call stuck on a mount whose server went away does, holds
// neither the scan's end, Stop nor the session's end: the session goes while the work still runs,
// and the work ends on its own later. A stuck scan gives no partial result, so the phase stays.
TEST_F(ScanSessionTest, NeitherStopNorTheSessionsEndWaitsForWorkThatNeverEnds) {
    // The work holds copies of these shared pointers, so the latch and the flag stay alive for it
    // even after the session and the test's own Stuck are gone.
    struct Stuck {
        std::shared_ptr<std::latch> open = std::make_shared<std::latch>(1);
        std::shared_ptr<std::atomic<bool>> entered = std::make_shared<std::atomic<bool>>(false);
        void wait() const {
            *entered = true;
            open->wait();
        }
    };
    struct Case {
        const char* name;
        void (*install)(ScanSession::Dependencies&, const Stuck&);
        Phase after;
    };
    const Case cases[] = {
        {.name = "the scan is stuck",
         .install =
             [](ScanSession::Dependencies& deps, const Stuck& stuck) {
                 deps.scan = [stuck](const ScanConfiguration& c, const auto&, std::stop_token) {
                     stuck.wait();
                     return test::emptyFolderScan(c.rootPath);
                 };
             },
         .after = Phase::scanning},
        {.name = "the arming is stuck",
         .install =
             [](ScanSession::Dependencies& deps, const Stuck& stuck) {
                 // The scan itself ends at once over empty folders, so only the arming blocks and
                 // the phase can still reach done.
                 test::scanEmptyFolders(deps);
                 deps.quick = std::make_unique<QuickRescan>(
                     [stuck](std::stop_token) -> std::shared_ptr<RescanHistory> {
                         stuck.wait();
                         return nullptr;
                     },
                     [](const ScanResult&, const ChangeSet&, std::stop_token) {
                         return ScanUpdateOutcome::needsFullRescan(FullRescanReason::rootChanged());
                     });
             },
         .after = Phase::done},
    };
    TempTree tree;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // If stop() or the session's end waited for the work, the test would hang rather than fail
        // a check, hence a guard around each case.
        const test::Watchdog guard(c.name, std::chrono::seconds(60));
        const Stuck stuck;
        auto session = test::makeSession(tree.root().string(),
                                         [&](ScanSession::Dependencies& deps) { c.install(deps, stuck); });
        session->scan();
        // Both conditions are needed: the phase turns to scanning before the work has blocked, and
        // the arming may block before the scan is done.
        runUntil([&] { return *stuck.entered && session->phase() == c.after; });
        session->stop();
        EXPECT_EQ(session->phase(), c.after);
        // The session must go before the latch opens, or the test would not show that its end does
        // not wait. Opening the latch afterwards lets the blocked thread finish.
        session.reset();
        stuck.open->count_down();
    }
}

TEST_F(ScanSessionTest, AnUnreadableRootFailsAndRefusesUpdates) {
    TempTree tree;
    const std::string root = tree.root().string() + "/missing";
    auto session = test::makeSession(root);
    session->scan();
    runUntil([&] { return settled(*session); });
    EXPECT_EQ(session->phase(), Phase::failed);
    // A failed scan still leaves a result, which the update below hands back as its own.
    ASSERT_TRUE(session->result());

    // An update whose result still cannot read the root is not applied and not reported as applied.
    const ScanResult failed = *session->result();
    const int revision = session->revision();
    std::optional<std::optional<ScanUpdate>> given;
    session->update(
        ChangeSet(), ScanSession::UpdateKind::rescan,
        [failed](const ScanResult&, const ChangeSet&, std::stop_token) {
            // The outcome says "updated" but carries the result of the unreadable root, so the
            // session has to look at the result and not only at the outcome.
            return ScanUpdateOutcome::updated(ScanUpdate{failed, {}, {}, false});
        },
        [&](auto update) { given = std::move(update); });
    runUntil([&] { return given.has_value(); });
    EXPECT_FALSE(*given);
    EXPECT_EQ(session->phase(), Phase::failed);
    EXPECT_EQ(session->revision(), revision);
    // The kind was rescan, yet one that is not applied does not raise the scan count.
    EXPECT_EQ(session->scanCount(), 1);
}

TEST_F(ScanSessionTest, AnUpdateThatNeedsAFullScanKeepsWhatIsShown) {
    TempTree tree;
    auto session = test::makeSession(tree.root().string());
    session->scan();
    runUntil([&] { return settled(*session); });
    const int revision = session->revision();
    std::optional<std::optional<ScanUpdate>> given;
    session->update(
        ChangeSet(), ScanSession::UpdateKind::change,
        [](const ScanResult&, const ChangeSet&, std::stop_token) {
            return ScanUpdateOutcome::needsFullRescan(FullRescanReason::rootChanged());
        },
        [&](auto update) { given = std::move(update); });
    runUntil([&] { return given.has_value(); });
    // The caller learns of the refusal from the empty answer; update() starts no full scan by
    // itself, and the old result goes back to done.
    EXPECT_FALSE(*given);
    EXPECT_EQ(session->phase(), Phase::done);
    EXPECT_EQ(session->revision(), revision);
}

TEST_F(ScanSessionTest, PolicyAndFoldersGrowTheRevisionOnlyOnChange) {
    TempTree tree;
    auto session = test::makeSession(tree.root().string());
    // These equal the values a new session already holds, so the revision stays 0. The two real
    // changes below add one each, which makes 2.
    session->setIgnoredFolders(IgnoredFolders{});
    session->setProjectPolicy(InactivityPolicy{});
    EXPECT_EQ(session->revision(), 0);
    session->setIgnoredFolders(IgnoredFolders({"/a"}));
    InactivityPolicy policy;
    policy.days = 5;
    session->setProjectPolicy(policy);
    EXPECT_EQ(session->revision(), 2);
    EXPECT_EQ(session->matchContext(), MatchContext::standard());
}

TEST_F(ScanSessionTest, DisconnectionKeepsTheFirstTimeAndNeverAppliesToTheRoot) {
    auto root = test::makeSession("/");
    root->markDisconnected();
    EXPECT_FALSE(root->isDisconnected());
    TempTree tree;
    int tick = 0;
    auto session = test::makeSession(tree.root().string(), [&](ScanSession::Dependencies& deps) {
        // This clock moves one second per call, so a second mark that took a new time would show;
        // with the real clock two quick calls might be too close to tell apart.
        deps.now = [&] { return std::chrono::system_clock::time_point(std::chrono::seconds(++tick)); };
    });
    int notices = 0;
    QObject::connect(session.get(), &ScanSession::disconnectedChanged, [&] { ++notices; });
    session->markDisconnected();
    const auto first = session->disconnectedAt();
    session->markDisconnected();
    EXPECT_TRUE(session->isDisconnected());
    EXPECT_EQ(session->disconnectedAt(), first);
    EXPECT_EQ(notices, 1) << "a second mark changes nothing, so it tells nobody";
}

} // namespace
} // namespace kelvarin
