/*
 * Checks how EventTranslator turns one batch of raw events into folder changes, lost streams,
 * finished replays and marks. A raw path is mapped through the watched pairs of the plan's scope,
 * and its flags decide between a shallow change, a deep change, a lost stream and a full rescan.
 * The `translate` helper makes a new translator for each call, so nothing carries over between
 * calls; the last test keeps one translator because the highest event id does carry over.
 */
#include "StorageEngine/EventTranslator.h"

#include <gtest/gtest.h>

namespace kelvarin {

namespace {

using Depth = FolderChanges::Depth;

// The three values differ only in who dropped the events: nobody named means merged, the kernel
// flag forces a rescan, and the user flag means a loss in delivery.
const EventFlags must = EventFlags::mustScanSubDirs;
const EventFlags kernelDrop{EventFlags::mustScanSubDirs, EventFlags::kernelDropped};
const EventFlags userDrop{EventFlags::mustScanSubDirs, EventFlags::userDropped};

// Only the scan root varies. The streams are 0 for the scope, 1 for Users, 2 for Library and 3 for
// Users/ann, which is nested in stream 1. Raw events name their paths without the leading slash.
WatchPlan planFor(std::string scanRoot) {
    WatchScope scope{std::move(scanRoot), 1, {{"/Users", "Users"}, {"/Library", "Library"}}, {}};
    WatchPlan plan = WatchPlan::single(scope);
    plan.streams.push_back({"/Users", "Users", 0});
    plan.streams.push_back({"/Library", "Library", 0});
    plan.streams.push_back({"/Users/ann", "Users/ann", 1});
    return plan;
}

EventTranslator::Output translate(const WatchPlan& plan, std::int64_t stream, std::vector<RawEvent> events) {
    EventTranslator translator(plan);
    return translator.translate(EventBatch::make(stream, std::move(events)));
}

} // namespace

TEST(EventTranslator, PlainEventsBecomeShallowChangesOfTheirFolder) {
    const auto plan = planFor("/");
    const auto out = translate(plan, 0,
                               {{"Users/ann/Documents", {}, 5},
                                {"Users/ann/Documents", {}, 6},
                                {"Users/ann/Documents", EventFlags::mount, 7},
                                {"Users/ann/Documents", {}, 8},
                                {"Elsewhere/x", {}, 9},
                                {"Users/bob/", {}, 4}});
    // Four events in Documents collapse into one entry, and the slash after bob is cut off.
    // Elsewhere/x lies in no watched folder and adds no entry.
    EXPECT_EQ(out.changes.folders, (std::map<std::string, Depth>{{"/Users/ann/Documents", Depth::shallow},
                                                                 {"/Users/bob", Depth::shallow}}));
    // The event outside the watched folders still counts with its id 9, and the 4 that arrives
    // last does not lower it.
    EXPECT_EQ(out.changes.highestEventID, 9u);
    EXPECT_FALSE(out.changes.fullRescan);
}

TEST(EventTranslator, DropsAtAStreamRootLoseTheStreamUnlessTheKernelDroppedThem) {
    const auto plan = planFor("/");
    struct Case {
        const char* name;
        std::int64_t stream;
        RawEvent event;
        std::vector<std::int64_t> lost, delivery;
        std::optional<WatchRescanReason> reason;
    };
    // A trailing slash does not keep a path from matching a stream's root, and the root of stream
    // 0 is the empty path. Both user and merged drops lose the stream, but only the user drop is
    // also a delivery loss. A kernel drop loses no single stream and asks for a rescan.
    const Case cases[] = {
        {"user drop at stream 3", 3, {"Users/ann/", userDrop, 1}, {3}, {3}, std::nullopt},
        {"merged drop at stream 3", 3, {"Users/ann", must, 1}, {3}, {}, std::nullopt},
        {"kernel drop at stream 3",
         3,
         {"Users/ann", kernelDrop, 1},
         {},
         {},
         WatchRescanReason::eventsDropped(EventLoss::kernel)},
        {"drop at stream 0 root", 0, {"", must, 1}, {0}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = translate(plan, c.stream, {c.event});
        EXPECT_EQ(out.lostStreams, c.lost);
        EXPECT_EQ(out.deliveryLosses, c.delivery);
        EXPECT_EQ(out.changes.fullRescan, c.reason);
        // The translator only names the lost stream; it does not put folders in its place.
        EXPECT_TRUE(out.changes.folders.empty());
    }
}

TEST(EventTranslator, DropsBelowARootBecomeDeepChangesOrARescanWhenTheyHoldTheScanRoot) {
    const auto below = translate(planFor("/"), 1, {{"Users/ann/Music", must, 1}});
    EXPECT_EQ(below.changes.folders, (std::map<std::string, Depth>{{"/Users/ann/Music", Depth::deep}}));

    const auto inner = planFor("/Users/ann");
    // The scan root /Users/ann lies inside the dropped folder Users, so no deep change below the
    // scan root could cover the loss. With the kernel flag set, the kernel reason takes precedence
    // over the position.
    EXPECT_EQ(translate(inner, 0, {{"Users/", must, 1}}).changes.fullRescan,
              WatchRescanReason::eventsDropped(EventLoss::aboveScanRoot));
    EXPECT_EQ(translate(inner, 0, {{"Users", kernelDrop, 1}}).changes.fullRescan,
              WatchRescanReason::eventsDropped(EventLoss::kernel));
    // A drop from a stream the plan does not know is placed by its path.
    EXPECT_EQ(translate(planFor("/"), 42, {{"Library/Caches", must, 1}}).changes.folders,
              (std::map<std::string, Depth>{{"/Library/Caches", Depth::deep}}));
}

TEST(EventTranslator, NoticesHistoryEndsWrapsAndOverflowsFollowFixedRules) {
    const auto plan = planFor("/");
    EventTranslator translator(plan);
    // Library is the root of stream 2, yet `rootChanged` makes that event a notice, so no stream
    // is lost although its id 50 counts. The ids 900 and 901 of the history ends do not count, and
    // two ends finish the replay once. The wrapped event asks for a rescan and still reports its
    // folder.
    const auto out =
        translator.translate(EventBatch::make(2, {{"Library", must | EventFlags::rootChanged, 50},
                                                  {"", EventFlags::historyDone, 900},
                                                  {"", EventFlags::historyDone, 901},
                                                  {"Library/x", EventFlags::eventIDsWrapped, 3}}));
    EXPECT_EQ(out.finishedReplays, std::vector<std::int64_t>{2});
    EXPECT_EQ(out.changes.highestEventID, 50u);
    EXPECT_EQ(out.changes.fullRescan, WatchRescanReason::eventIDsWrapped());
    EXPECT_EQ(out.changes.folders, (std::map<std::string, Depth>{{"/Library/x", Depth::shallow}}));
    EXPECT_TRUE(out.lostStreams.empty());

    // The highest id carries over batches of one translator.
    EXPECT_EQ(translator.translate(EventBatch::make(0, {{"Users", {}, 10}})).changes.highestEventID, 50u);

    const auto overflow = translator.translate(EventBatch::overflowMarker(1));
    EXPECT_EQ(overflow.changes.fullRescan, WatchRescanReason::readerFellBehind());
    const auto mark = translator.translate(EventBatch::markBatch(900));
    // A mark arrives in its own field and leaves the changes empty, so it cannot be taken for an
    // event.
    EXPECT_EQ(mark.mark, 900u);
    EXPECT_TRUE(mark.changes.isEmpty());
}

} // namespace kelvarin
