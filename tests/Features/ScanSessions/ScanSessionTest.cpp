#include "Features/ScanSessions/ScanSession.h"
#include "tests/QtSupport/SessionTestSupport.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <latch>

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
    EXPECT_EQ(session->phase(), Phase::scanning);
    EXPECT_EQ(session->scanCount(), 1);
    session->scan(); // busy: nothing
    session->startFullScan();
    EXPECT_EQ(session->scanCount(), 1);
    runUntil([&] { return settled(*session); });
    ASSERT_EQ(session->phase(), Phase::done);
    ASSERT_TRUE(session->result());
    EXPECT_EQ(session->countedBytes(), session->result()->tree.allocatedSize(session->result()->tree.root));
    EXPECT_GE(session->countedBytes(), 3'000'000);
    EXPECT_TRUE(session->preview().nodes.empty());
    EXPECT_EQ(session->updatingBytes(), 0);
    EXPECT_EQ(session->lastScan(), session->result()->startedAt);
    const int revision = session->revision();

    // An update of kind change: the old result stays while it runs, the scan count stays.
    tree.file("a/more", 2'000'000);
    ChangeSet changes;
    changes.insert(tree.path("a").string(), ChangeSet::Depth::shallow);
    std::optional<std::optional<ScanUpdate>> given;
    session->update(changes, ScanSession::UpdateKind::change, {},
                    [&](auto update) { given = std::move(update); });
    EXPECT_EQ(session->phase(), Phase::updating);
    EXPECT_TRUE(session->hasResult());
    runUntil([&] { return given.has_value(); });
    ASSERT_TRUE(*given);
    EXPECT_EQ(session->phase(), Phase::done);
    EXPECT_EQ(session->scanCount(), 1);
    EXPECT_EQ(session->revision(), revision + 1);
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
    runUntil([&] { return given.has_value(); });
    EXPECT_FALSE(*given);
    EXPECT_EQ(session->phase(), Phase::idle);
    EXPECT_EQ(session->revision(), 0);
}

TEST_F(ScanSessionTest, StopEndsInStoppedWithThePartialResult) {
    TempTree tree;
    tree.file("x", 10);
    std::latch started(1);
    auto session = test::makeSession(tree.root().string(), [&](ScanSession::Dependencies& deps) {
        auto real = deps.scan;
        // Holds the scan until it is asked to stop, then lets the real scanner give its result.
        deps.scan = [&started, real](const ScanConfiguration& configuration, const auto& progress,
                                     std::stop_token stop) {
            started.count_down();
            std::mutex lock;
            std::condition_variable_any wake;
            std::unique_lock hold(lock);
            wake.wait(hold, stop, [] { return false; });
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

TEST_F(ScanSessionTest, AnUnreadableRootFailsAndRefusesUpdates) {
    TempTree tree;
    const std::string root = tree.root().string() + "/missing";
    auto session = test::makeSession(root);
    session->scan();
    runUntil([&] { return settled(*session); });
    EXPECT_EQ(session->phase(), Phase::failed);
    ASSERT_TRUE(session->result());

    // An update whose result still cannot read the root is not applied and not reported as applied.
    const ScanResult failed = *session->result();
    const int revision = session->revision();
    std::optional<std::optional<ScanUpdate>> given;
    session->update(
        ChangeSet(), ScanSession::UpdateKind::rescan,
        [failed](const ScanResult&, const ChangeSet&, std::stop_token) {
            return ScanUpdateOutcome::updated(ScanUpdate{failed, {}, {}, false});
        },
        [&](auto update) { given = std::move(update); });
    runUntil([&] { return given.has_value(); });
    EXPECT_FALSE(*given);
    EXPECT_EQ(session->phase(), Phase::failed);
    EXPECT_EQ(session->revision(), revision);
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
    EXPECT_FALSE(*given);
    EXPECT_EQ(session->phase(), Phase::done);
    EXPECT_EQ(session->revision(), revision);
}

TEST_F(ScanSessionTest, PolicyAndFoldersGrowTheRevisionOnlyOnChange) {
    TempTree tree;
    auto session = test::makeSession(tree.root().string());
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
