/*
 * Tests HistoryReplay::replay, which starts the streams of a plan from a saved event id, gathers
 * their batches until each stream is finished, and answers with changes or a rescan reason. A
 * ScriptedEventSource supplies the batches and a ManualClock the time, so no test depends on real
 * events or on how fast the machine is. Cases that finish on their own call the replay directly.
 * Those about deadlines and cancelling run it through ReplayAside on a second thread, which lets
 * the test move the clock while the replay sleeps.
 */
#include "StorageEngine/HistoryReplay.h"
#include "tests/StorageEngine/ScriptedEventSource.h"
#include "tests/Support/TempTree.h"
#include "tests/Support/WaitLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace kelvarin {

namespace {

using test::historyDone;
using Depth = FolderChanges::Depth;

// The scan root is /, and events name the two watched folders without a leading slash.
const WatchScope scope{"/", 1, {{"/Users", "Users"}, {"/Library", "Library"}}, {}};

// Stream 0 covers the scope, 1 is Users and 2 is Library; the scripts pick a stream by this number
// through `tag`.
WatchPlan threeStreams() {
    WatchPlan plan = WatchPlan::single(scope);
    plan.streams.push_back({"/Users", "Users", 0});
    plan.streams.push_back({"/Library", "Library", 0});
    return plan;
}

} // namespace

TEST(HistoryReplay, EndsWithTheChangesWhenEveryStreamReachedTheEndOfItsHistory) {
    // Only stream 1 has events, but the replay may not end before the other two have reported the
    // end of their history as well.
    test::ScriptedEventSource source([](const EventStream::Configuration& c) {
        std::vector<EventBatch> batches;
        if (c.tag == 1)
            batches.push_back(EventBatch::make(1, {{"Users/ann", {}, 20}, {"Users/bob", {}, 21}}));
        batches.push_back(historyDone(c.tag));
        return batches;
    });
    test::ManualClock clock;
    const auto result = HistoryReplay::replay(threeStreams(), CatchUpPolicy{}, 10, {}, source, clock);
    ASSERT_TRUE(result.outcome.hasChanges());
    EXPECT_EQ(result.outcome.folderChanges()->folders,
              (std::map<std::string, Depth>{{"/Users/ann", Depth::shallow}, {"/Users/bob", Depth::shallow}}));
    // `finished` counts streams and `events` counts changes: the three end notices are not among
    // the two events.
    EXPECT_EQ(result.finished, 3);
    EXPECT_EQ(result.events, 2);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(source.stops, 3);
    for (const auto& c : source.started) {
        // Each stream begins at the id passed to the replay, here 10.
        EXPECT_EQ(c.since, 10u);
        EXPECT_EQ(c.latency, 0.1);
    }
}

TEST(HistoryReplay, AStreamThatCannotBeMadeStopsTheOnesBeforeIt) {
    test::ScriptedEventSource source(
        [](const EventStream::Configuration& c) -> std::optional<std::vector<EventBatch>> {
            if (c.tag == 1)
                return std::nullopt;
            return std::vector<EventBatch>{};
        });
    test::ManualClock clock;
    const auto result = HistoryReplay::replay(threeStreams(), CatchUpPolicy{}, 10, {}, source, clock);
    // The whole result is compared. Elapsed time is exactly zero because nobody moves the manual
    // clock.
    EXPECT_EQ(result, (HistoryReplay::Result{CatchUp::needsFullRescan(WatchRescanReason::streamUnavailable()),
                                             std::chrono::nanoseconds(0), 0, 0, false}));
    // Stream 0 ran and stream 1 was refused, which makes two attempts and one stop; stream 2 is
    // never tried.
    EXPECT_EQ(source.started.size(), 2u);
    EXPECT_EQ(source.stops, 1);
}

TEST(HistoryReplay, FolderLimitAndLossesEndItWithARescanReason) {
    // Each event names a different folder, so n events give n entries and none collapse. Ids run
    // from 1 to n.
    const auto folders = [](int n) {
        std::vector<RawEvent> events;
        for (int i = 0; i < n; ++i)
            events.push_back({"Users/f" + std::to_string(i), {}, static_cast<std::uint64_t>(i + 1)});
        return EventBatch::make(0, std::move(events));
    };
    const EventFlags must = EventFlags::mustScanSubDirs;
    struct Case {
        const char* name;
        std::vector<EventBatch> batches;
        std::optional<WatchRescanReason> reason;
        bool lostRoot;
    };
    // The limit is inclusive: 50,000 folders are still an answer, and 50,001 ask for a rescan. The
    // drop cases script no end of history, so the loss itself has to end the replay. The root is
    // recognised both as an empty path and as a slash.
    const Case cases[] = {
        {"one folder past the limit",
         {folders(50'001), historyDone(0)},
         WatchRescanReason::tooManyChanges(50'001),
         false},
        {"the limit itself", {folders(50'000), historyDone(0)}, std::nullopt, false},
        {"root lost in delivery",
         {EventBatch::make(0, {{"", must | EventFlags::userDropped, 5}})},
         WatchRescanReason::eventsDropped(EventLoss::rootDelivery),
         true},
        {"root merged",
         {EventBatch::make(0, {{"/", must, 5}})},
         WatchRescanReason::eventsDropped(EventLoss::rootMerged),
         true},
        {"kernel drop",
         {EventBatch::make(0, {{"", must | EventFlags::kernelDropped, 5}})},
         WatchRescanReason::eventsDropped(EventLoss::kernel),
         false},
        {"reader fell behind",
         {EventBatch::overflowMarker(0), historyDone(0)},
         WatchRescanReason::readerFellBehind(),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedEventSource source([&](const EventStream::Configuration&) { return c.batches; });
        test::ManualClock clock;
        const auto result =
            HistoryReplay::replay(WatchPlan::single(scope), CatchUpPolicy{}, 1, {}, source, clock);
        if (c.reason) {
            EXPECT_EQ(result.outcome, CatchUp::needsFullRescan(*c.reason));
        } else {
            ASSERT_TRUE(result.outcome.hasChanges());
            EXPECT_EQ(result.outcome.folderChanges()->folders.size(), 50'000u);
        }
        // `lostRoot` is true for a root lost in delivery or by merging. A kernel drop at the same
        // path leaves it false, though it asks for a rescan too.
        EXPECT_EQ(result.lostRoot(), c.lostRoot);
        EXPECT_EQ(source.stops, 1);
    }
}

TEST(HistoryReplay, AStreamReportedLostTwiceIsHandledOnce) {
    test::TempTree tree;
    tree.folder("users/ann");
    const std::string root = tree.root().string();
    // The temporary root is reported as `r`, so the raw path r/users leads back to a folder that
    // exists on disk.
    const WatchScope local{root, 1, {{root, "r"}}, {}};
    WatchPlan plan = WatchPlan::single(local);
    plan.streams.push_back({root + "/users", "r/users", 0});
    const EventFlags drop{EventFlags::mustScanSubDirs, EventFlags::userDropped};
    test::ScriptedEventSource source([&](const EventStream::Configuration& c) {
        // Everything arrives once the last stream runs, in this order.
        if (c.tag == 0)
            return std::vector<EventBatch>{};
        // Stream 1 is lost twice, once with a trailing slash, and never reports the end of its
        // history. Stream 0 then sends a plain change and its end.
        return std::vector<EventBatch>{EventBatch::make(1, {{"r/users", drop, 3}}),
                                       EventBatch::make(1, {{"r/users/", drop, 4}}),
                                       EventBatch::make(0, {{"r", {}, 2}}), historyDone(0)};
    });
    test::ManualClock clock;
    const auto result = HistoryReplay::replay(plan, CatchUpPolicy{}, 1, {}, source, clock);
    ASSERT_TRUE(result.outcome.hasChanges()) << result.outcome.text();
    const auto& changes = *result.outcome.folderChanges();
    // No other stream is nested in stream 1, so one deep change of users makes up for its loss.
    EXPECT_EQ(changes.folders,
              (std::map<std::string, Depth>{{root, Depth::shallow}, {root + "/users", Depth::deep}}));
    EXPECT_EQ(changes.lostStreams, std::vector<std::int64_t>{1});
    // The lost stream counts as finished once, not twice, beside stream 0 which reached its end. A
    // second count for the repeated drop could end a replay while another stream still has history
    // to send.
    EXPECT_EQ(result.finished, 2);
    // Both drops and the plain change are counted as events.
    EXPECT_EQ(result.events, 3);
}

namespace {

// A replay on a thread of its own, over a clock and a source it shares with the test: what the
// test waits for fails the test where it waited once the tests' limit has passed, and a replay that
// never ends is cancelled and left behind instead of holding the test program in a join.
class ReplayAside final {
public:
    using Script =
        std::function<std::vector<EventBatch>(test::ManualClock&, const EventStream::Configuration&)>;

    ReplayAside(std::chrono::nanoseconds spent, Script script) : run_(std::make_shared<Run>()) {
        // The script gets a plain pointer to Run because Run owns the source that holds the
        // script; a shared pointer here would form a cycle and Run would never be freed.
        run_->source = std::make_unique<test::ScriptedEventSource>(
            [run = run_.get(), script = std::move(script)](const EventStream::Configuration& c) {
                return script(run->clock, c);
            });
        // The thread holds its own share of Run, so the clock, source and lock stay alive even
        // when the thread is left behind by the destructor.
        thread_ = std::thread([run = run_, spent] {
            auto result = HistoryReplay::replay(WatchPlan::single(scope), CatchUpPolicy{}, 1, spent,
                                                *run->source, run->clock, run->cancel.get_token());
            // The result is stored under the lock, so a waiter sees either none or the complete
            // one.
            const std::lock_guard held(run->lock);
            run->result = std::move(result);
            run->ended.notify_all();
        });
    }
    ReplayAside(const ReplayAside&) = delete;
    ReplayAside& operator=(const ReplayAside&) = delete;
    // Asks the replay to stop and then never waits for it to obey. A thread that `end` already
    // joined needs nothing more. If the result is there, the thread has released the lock and is
    // about to return, so joining while holding the lock cannot block; otherwise the thread is
    // detached.
    ~ReplayAside() {
        run_->cancel.request_stop();
        if (!thread_.joinable())
            return;
        const std::lock_guard held(run_->lock);
        if (run_->result)
            thread_.join();
        else
            thread_.detach();
    }

    test::ManualClock& clock() { return run_->clock; }
    const test::ScriptedEventSource& source() const { return *run_->source; }
    void cancel() { run_->cancel.request_stop(); }

    // Whether `now` came to hold within the tests' limit.
    static bool waitFor(const std::function<bool()>& now) {
        const auto until = std::chrono::steady_clock::now() + test::waitLimit;
        while (!now()) {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Whether the replay sleeps on the clock for a time still to come, within the tests' limit.
    bool waitForSleep() {
        return waitFor([this] { return run_->clock.holdsSleeper(); });
    }
    // The replay's result once it ended; none when it did not end within the tests' limit.
    std::optional<HistoryReplay::Result> end() {
        std::unique_lock held(run_->lock);
        if (!run_->ended.wait_for(held, test::waitLimit, [this] { return run_->result.has_value(); }))
            return std::nullopt;
        held.unlock();
        thread_.join();
        return run_->result;
    }

private:
    // Everything the two threads share. `result` is guarded by `lock`, and `clock` comes before
    // `source` so that it is destroyed after the source whose script uses it.
    struct Run {
        test::ManualClock clock;
        std::unique_ptr<test::ScriptedEventSource> source;
        std::stop_source cancel;
        std::mutex lock;
        std::condition_variable ended;
        std::optional<HistoryReplay::Result> result;
    };
    std::shared_ptr<Run> run_;
    std::thread thread_;
};

} // namespace

TEST(HistoryReplay, TheDeadlineCoversEveryPassAndACancelIsNotATimeOut) {
    // Streams that never reach the end of their history.
    const auto neverDone = [](test::ManualClock&, const EventStream::Configuration&) {
        return std::vector<EventBatch>{};
    };
    {
        const CatchUpPolicy policy;
        // Earlier passes are taken to have used up the whole deadline, so the replay must end
        // although the clock never moves.
        ReplayAside replay(policy.replayDeadline, neverDone);
        const auto result = replay.end();
        ASSERT_TRUE(result.has_value()) << "the replay did not end with its deadline spent";
        EXPECT_EQ(result->outcome, CatchUp::needsFullRescan(WatchRescanReason::replayTimedOut()));
        EXPECT_FALSE(result->cancelled);
    }
    {
        ReplayAside replay(std::chrono::seconds(5), neverDone);
        ASSERT_TRUE(replay.waitForSleep()) << "the replay never slept on the clock until its deadline";
        // With the 5 s already spent, this brings the total to one nanosecond more than 20 s.
        replay.clock().advance(std::chrono::seconds(15) + std::chrono::nanoseconds(1));
        const auto result = replay.end();
        ASSERT_TRUE(result.has_value()) << "the replay did not end once its deadline passed";
        EXPECT_EQ(result->outcome, CatchUp::needsFullRescan(WatchRescanReason::replayTimedOut()));
        EXPECT_FALSE(result->cancelled);
        // `elapsed` holds the time of this pass alone, without the 5 s handed in.
        EXPECT_EQ(result->elapsed, std::chrono::seconds(15) + std::chrono::nanoseconds(1));
    }
    {
        // Making the streams took 25 s (a busy disk): the deadline already passed when the first
        // batch arrives, and the time counts in `elapsed`.
        ReplayAside replay({}, [](test::ManualClock& clock, const EventStream::Configuration& c) {
            // The script runs while the stream is being made, so the clock jumps before the first
            // batch can be looked at.
            clock.advance(std::chrono::seconds(25));
            return std::vector<EventBatch>{EventBatch::make(c.tag, {RawEvent{"Users", {}, 5}})};
        });
        // A replay that waits for the deadline to come is stuck until the clock moves again: it sleeps
        // on the clock for a time still ahead, where one that answers at once ends its streams.
        ASSERT_TRUE(ReplayAside::waitFor([&] {
            return replay.source().stops > 0 || replay.clock().holdsSleeper();
        })) << "the replay neither ended its streams nor slept on the clock";
        // Read before the clock moves again, because a replay that was stuck would also have
        // stopped its streams afterwards.
        const bool answeredAtOnce = replay.source().stops > 0;
        // The hour frees a stuck replay, so the test fails at the expectation below instead of
        // waiting out its limit in `end`.
        if (!answeredAtOnce)
            replay.clock().advance(std::chrono::hours(1));
        const auto result = replay.end();
        EXPECT_TRUE(answeredAtOnce);
        ASSERT_TRUE(result.has_value()) << "the replay did not end";
        EXPECT_EQ(result->outcome, CatchUp::needsFullRescan(WatchRescanReason::replayTimedOut()));
        // A lower bound only, since the extra hour may have been added to the 25 s.
        EXPECT_GE(result->elapsed, std::chrono::seconds(25));
    }
    {
        ReplayAside replay({}, neverDone);
        ASSERT_TRUE(replay.waitForSleep()) << "the replay never slept on the clock until its deadline";
        // The clock has not moved, so the deadline cannot be what ends this replay.
        replay.cancel();
        const auto result = replay.end();
        ASSERT_TRUE(result.has_value()) << "the replay did not end once cancelled";
        EXPECT_TRUE(result->cancelled);
    }
}

} // namespace kelvarin
