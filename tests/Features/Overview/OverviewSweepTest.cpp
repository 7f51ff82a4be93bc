/*
 * Checks how OverviewSweep carries a session's scan progress into the scene's sweep. The test
 * pushes steps into ScanSteps, the scan function given to the session takes them and reports each
 * as counted bytes, and the sweep attached to that session sets target, shown and flashStart on
 * the scene. A step without a value ends the scan as finished, while a stop ends it without any
 * step.
 */
#include "Features/Overview/OverviewSweep.h"
#include "tests/QtSupport/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace kelvarin {
namespace {

using test::runUntil;

// The steps of a scan the test drives: counted bytes to report, or none to finish.
struct ScanSteps {
    std::mutex mutex;
    // The _any variant is needed because its wait accepts a stop token, so stopping the session
    // wakes a scan that is blocked in take.
    std::condition_variable_any changed;
    std::deque<std::optional<std::int64_t>> steps;

    void push(std::optional<std::int64_t> step) {
        {
            std::lock_guard lock(mutex);
            steps.push_back(step);
        }
        changed.notify_all();
    }
    // None when the scan should end: finished, or stopped.
    std::optional<std::int64_t> take(std::stop_token stop) {
        std::unique_lock lock(mutex);
        // False only when a stop was requested with nothing queued; a step already in the queue is
        // still handed out after a stop.
        if (!changed.wait(lock, stop, [this] { return !steps.empty(); }))
            return std::nullopt;
        const auto step = steps.front();
        steps.pop_front();
        return step;
    }
};

struct Sweep : ::testing::Test {
    std::shared_ptr<ScanSteps> steps = std::make_shared<ScanSteps>();
    std::unique_ptr<ScanSession> session;
    CityScene scene;
    double clock = 50;

    void SetUp() override {
        test::testApplication();
        scene.setClock([this] { return clock; });
        session = test::makeSession("/r", [this](ScanSession::Dependencies& deps) {
            deps.readCapacity = [](const std::string&) {
                VolumeCapacity capacity;
                // 1000 in total less 500 free leaves 500 in use, which progress is measured
                // against: 250 counted bytes give 0.5, 400 give 0.8, and 700 would give 1.4
                // without the cap.
                capacity.total = 1000;
                capacity.free = 500;
                return std::optional(capacity);
            };
            deps.scan = [steps = steps](const ScanConfiguration& c, const auto& progress,
                                        std::stop_token stop) {
                while (const auto step = steps->take(stop))
                    progress(ScanProgress{.allocatedBytes = *step});
                return test::emptyFolderScan(c.rootPath);
            };
        });
    }
    // A scan still waiting in take is released by the stop; the wait then lets the session settle
    // before the fixture's members go.
    void TearDown() override {
        session->stop();
        runUntil([&] { return test::settled(*session); });
    }
    // Returns once the session shows the new count, so pass a figure that differs from the current
    // one, or the wait ends before the step is taken.
    void report(std::int64_t bytes) {
        steps->push(bytes);
        runUntil([&] { return session->countedBytes() == bytes; });
    }
};

TEST_F(Sweep, ReportsProgressAtOnceCapsItAndFlashesOnlyAfterDone) {
    session->startFullScan();
    runUntil([&] { return session->phase() == ScanSession::Phase::scanning; });
    report(250);

    OverviewSweep sweep;
    sweep.setScene(&scene);
    sweep.setSession(session.get());
    EXPECT_EQ(scene.sweep.target, std::optional<float>(0.5f)) << "the progress is reported when attached";
    EXPECT_EQ(scene.sweep.shown, 0.5f);

    report(400);
    EXPECT_EQ(scene.sweep.target, std::optional<float>(0.8f));
    report(700);
    EXPECT_EQ(scene.sweep.target, std::optional<float>(0.99f)) << "never 1 while scanning";
    EXPECT_FALSE(scene.sweep.flashStart.has_value());

    // Moved on from 50 so that flashStart shows the time the scan finished, not the time it began.
    clock = 60;
    steps->push(std::nullopt);
    runUntil([&] { return session->phase() == ScanSession::Phase::done; });
    EXPECT_EQ(scene.sweep.flashStart, std::optional<double>(60));
    EXPECT_EQ(scene.sweep.shown, 1);
    EXPECT_FALSE(scene.sweep.target.has_value());
}

TEST_F(Sweep, AStoppedScanFadesWithoutTheFlash) {
    OverviewSweep sweep;
    sweep.setScene(&scene);
    sweep.setSession(session.get());
    EXPECT_EQ(scene.sweep, CitySweep{}) << "an idle session reports no progress";
    session->startFullScan();
    runUntil([&] { return session->phase() == ScanSession::Phase::scanning; });
    EXPECT_EQ(scene.sweep.target, std::optional<float>(0)) << "scanning starts at the left edge";
    session->stop();
    runUntil([&] { return test::settled(*session); });
    EXPECT_NE(session->phase(), ScanSession::Phase::done);
    EXPECT_FALSE(scene.sweep.target.has_value());
    EXPECT_FALSE(scene.sweep.flashStart.has_value());
}

} // namespace
} // namespace kelvarin
