#include "StorageEngine/HistoryReplay.h"
#include "tests/StorageEngine/ScriptedEventSource.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <thread>

namespace kelvarin {

namespace {

using test::historyDone;
using Depth = FolderChanges::Depth;

const WatchScope scope{"/", 1, {{"/Users", "Users"}, {"/Library", "Library"}}, {}};

WatchPlan threeStreams() {
    WatchPlan plan = WatchPlan::single(scope);
    plan.streams.push_back({"/Users", "Users", 0});
    plan.streams.push_back({"/Library", "Library", 0});
    return plan;
}

} // namespace

TEST(HistoryReplay, EndsWithTheChangesWhenEveryStreamReachedTheEndOfItsHistory) {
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
    EXPECT_EQ(result.finished, 3);
    EXPECT_EQ(result.events, 2);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(source.stops, 3);
    for (const auto& c : source.started) {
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
    EXPECT_EQ(result, (HistoryReplay::Result{CatchUp::needsFullRescan(WatchRescanReason::streamUnavailable()),
                                             std::chrono::nanoseconds(0), 0, 0, false}));
    EXPECT_EQ(source.started.size(), 2u);
    EXPECT_EQ(source.stops, 1);
}

TEST(HistoryReplay, FolderLimitAndLossesEndItWithARescanReason) {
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
        EXPECT_EQ(result.lostRoot(), c.lostRoot);
        EXPECT_EQ(source.stops, 1);
    }
}

TEST(HistoryReplay, AStreamReportedLostTwiceIsHandledOnce) {
    test::TempTree tree;
    tree.folder("users/ann");
    const std::string root = tree.root().string();
    const WatchScope local{root, 1, {{root, "r"}}, {}};
    WatchPlan plan = WatchPlan::single(local);
    plan.streams.push_back({root + "/users", "r/users", 0});
    const EventFlags drop{EventFlags::mustScanSubDirs, EventFlags::userDropped};
    test::ScriptedEventSource source([&](const EventStream::Configuration& c) {
        // Everything arrives once the last stream runs, in this order.
        if (c.tag == 0)
            return std::vector<EventBatch>{};
        return std::vector<EventBatch>{EventBatch::make(1, {{"r/users", drop, 3}}),
                                       EventBatch::make(1, {{"r/users/", drop, 4}}),
                                       EventBatch::make(0, {{"r", {}, 2}}), historyDone(0)};
    });
    test::ManualClock clock;
    const auto result = HistoryReplay::replay(plan, CatchUpPolicy{}, 1, {}, source, clock);
    ASSERT_TRUE(result.outcome.hasChanges()) << result.outcome.text();
    const auto& changes = *result.outcome.folderChanges();
    EXPECT_EQ(changes.folders,
              (std::map<std::string, Depth>{{root, Depth::shallow}, {root + "/users", Depth::deep}}));
    EXPECT_EQ(changes.lostStreams, std::vector<std::int64_t>{1});
    EXPECT_EQ(result.finished, 2);
    EXPECT_EQ(result.events, 3);
}

TEST(HistoryReplay, TheDeadlineCoversEveryPassAndACancelIsNotATimeOut) {
    // Streams that never reach the end of their history.
    test::ScriptedEventSource source(
        [](const EventStream::Configuration&) { return std::vector<EventBatch>{}; });
    {
        test::ManualClock clock;
        const CatchUpPolicy policy;
        const auto result =
            HistoryReplay::replay(WatchPlan::single(scope), policy, 1, policy.replayDeadline, source, clock);
        EXPECT_EQ(result.outcome, CatchUp::needsFullRescan(WatchRescanReason::replayTimedOut()));
        EXPECT_FALSE(result.cancelled);
    }
    {
        test::ManualClock clock;
        std::optional<HistoryReplay::Result> result;
        std::jthread replay([&] {
            result = HistoryReplay::replay(WatchPlan::single(scope), CatchUpPolicy{}, 1,
                                           std::chrono::seconds(5), source, clock);
        });
        clock.waitForSleeper();
        clock.advance(std::chrono::seconds(15) + std::chrono::nanoseconds(1));
        replay.join();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->outcome, CatchUp::needsFullRescan(WatchRescanReason::replayTimedOut()));
        EXPECT_FALSE(result->cancelled);
        EXPECT_EQ(result->elapsed, std::chrono::seconds(15) + std::chrono::nanoseconds(1));
    }
    {
        // Making the streams took 25 s (a busy disk): the deadline already passed when the first
        // batch arrives, and the time counts in `elapsed`.
        test::ManualClock clock;
        test::ScriptedEventSource slow([&clock](const EventStream::Configuration& c) {
            clock.advance(std::chrono::seconds(25));
            return std::vector<EventBatch>{EventBatch::make(c.tag, {RawEvent{"Users", {}, 5}})};
        });
        std::optional<HistoryReplay::Result> result;
        std::jthread replay([&] {
            result = HistoryReplay::replay(WatchPlan::single(scope), CatchUpPolicy{}, 1, {}, slow, clock);
        });
        // A replay that waits for the deadline to come is stuck until the clock moves again: it sleeps
        // on the clock for a time still ahead, where one that answers at once ends its streams.
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (slow.stops == 0 && !clock.holdsSleeper() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool answeredAtOnce = slow.stops > 0;
        if (!answeredAtOnce)
            clock.advance(std::chrono::hours(1));
        replay.join();
        EXPECT_TRUE(answeredAtOnce);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->outcome, CatchUp::needsFullRescan(WatchRescanReason::replayTimedOut()));
        EXPECT_GE(result->elapsed, std::chrono::seconds(25));
    }
    {
        test::ManualClock clock;
        std::stop_source cancel;
        std::optional<HistoryReplay::Result> result;
        std::jthread replay([&] {
            result = HistoryReplay::replay(WatchPlan::single(scope), CatchUpPolicy{}, 1, {}, source, clock,
                                           cancel.get_token());
        });
        clock.waitForSleeper();
        cancel.request_stop();
        replay.join();
        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(result->cancelled);
    }
}

} // namespace kelvarin
