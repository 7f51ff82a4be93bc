/*
 * Runs ChangeWatcher through its two uses: a catch-up from a saved HistoryMark, which answers with
 * folder changes or a reason for a full rescan, and live watching, whose changes are read from a
 * sequence. The first four tests put a ScriptedEventSource under the watcher, so the script
 * decides what a stream delivers or whether it can be made at all. The last two use the platform's
 * own event source on a temporary tree. Live tests follow a fixed order: start, cause changes,
 * flush, then read the sequence, which ends once the watcher is stopped.
 */
#include "StorageEngine/ChangeWatcher.h"
#include "FileSystemPrimitives/EventHistory.h"
#include "tests/StorageEngine/ScriptedEventSource.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvarin {

namespace {

using test::historyDone;
using Depth = FolderChanges::Depth;

const EventDatabaseUUID kDatabase{{1, 2, 3}};
// Neither the user nor the kernel flag is set beside it, so a drop with this value at a stream's
// root counts as merged, not as lost in delivery.
const EventFlags mergedDrop = EventFlags::mustScanSubDirs;

// Stream 0 is the one that `single` makes for the root, 1 is users and 2 is users/ann. The last
// number of a stream is the index of the stream enclosing it, so the order of the two calls
// matters.
WatchPlan splitPlan(const std::string& root) {
    WatchPlan plan = WatchPlan::single(WatchScope{root, 1, {{root, "r"}}, {}});
    plan.streams.push_back({root + "/users", "r/users", 0});
    plan.streams.push_back({root + "/users/ann", "r/users/ann", 1});
    return plan;
}

// Replay streams carry an event id to start from in `since`, while live ones leave it empty; that
// is all that tells the two apart here.
std::size_t replaysStarted(const test::ScriptedEventSource& source) {
    return static_cast<std::size_t>(
        std::ranges::count_if(source.started, [](const auto& c) { return c.since.has_value(); }));
}

} // namespace

TEST(ChangeWatcher, CatchUpWithoutAUsableMarkAsksForAFullRescanAndKeepsWatching) {
    // An empty list means a stream that starts but stays silent, unlike `std::nullopt`, which
    // stands for a stream that cannot be made.
    test::ScriptedEventSource source(
        [](const EventStream::Configuration&) { return std::vector<EventBatch>{}; });
    // The source lives on the stack, so the shared pointer gets a deleter that does nothing. The
    // source is declared first and therefore outlives the watcher.
    ChangeWatcher watcher(splitPlan("/r"), CatchUpPolicy{}, 1.0,
                          std::shared_ptr<EventSource>(&source, [](auto*) {}));
    // Event id 0 is no point to replay from. The answer is a rescan, yet the plan's three live
    // streams are started, so changes made during that rescan are not missed.
    EXPECT_EQ(watcher.catchUp(HistoryMark{kDatabase, 0}),
              CatchUp::needsFullRescan(WatchRescanReason::historyUnavailable()));
    EXPECT_TRUE(watcher.isRunning());
    EXPECT_EQ(source.started.size(), 3u);
    EXPECT_EQ(replaysStarted(source), 0u);
    for (const auto& c : source.started)
        EXPECT_EQ(c.latency, 1.0);

    // A second catch-up starts nothing new.
    source.current = 5'000'000;
    // The gap is the source's current id minus the saved one: 5,000,000 - 10 = 4,999,990. The live
    // streams from the first call are still running, so the count of started streams stays at
    // three.
    EXPECT_EQ(watcher.catchUp(HistoryMark{kDatabase, 10}),
              CatchUp::needsFullRescan(WatchRescanReason::gapTooLarge(4'999'990)));
    EXPECT_EQ(source.started.size(), 3u);
    watcher.stop();
    EXPECT_FALSE(watcher.isRunning());
    EXPECT_EQ(source.stops, 3);
}

TEST(ChangeWatcher, ReplaysAgainWithItsOwnPlanOnlyWhenTheWholeRootWasLost) {
    test::TempTree tree;
    tree.folder("users/ann");
    tree.folder("users/bob");
    const std::string root = tree.root().string();
    int replays = 0;
    // Live streams stay silent here. The first replay of the root stream reports the whole root as
    // merged, and later root replays only reach the end of their history.
    test::ScriptedEventSource source([&](const EventStream::Configuration& c) {
        if (!c.since)
            return std::vector<EventBatch>{};
        // The tag is tested first so that `replays` counts root streams only; streams 1 and 2 do
        // not use up the one scripted loss.
        if (c.tag == 0 && replays++ == 0)
            return std::vector<EventBatch>{EventBatch::make(0, {{"r", mergedDrop, 950}})};
        if (c.tag == 1)
            return std::vector<EventBatch>{EventBatch::make(1, {{"r/users/bob", {}, 960}}), historyDone(1)};
        return std::vector<EventBatch>{historyDone(c.tag)};
    });
    const auto shared = std::shared_ptr<EventSource>(&source, [](auto*) {});

    // One stream: the lost root is the answer.
    ChangeWatcher single(WatchPlan::single(splitPlan(root).scope), CatchUpPolicy{}, 1.0, shared);
    // With a plan of one stream, a second pass would watch the same root in the same way, so the
    // loss is final and just one replay is started.
    EXPECT_EQ(single.catchUp(HistoryMark{kDatabase, 900}),
              CatchUp::needsFullRescan(WatchRescanReason::eventsDropped(EventLoss::rootMerged)));
    EXPECT_EQ(replaysStarted(source), 1u);

    // Both the recorded starts and the counter go back to zero, so that the second watcher meets
    // the same loss on its first root replay.
    source.started.clear();
    replays = 0;
    ChangeWatcher split(splitPlan(root), CatchUpPolicy{}, 1.0, shared);
    // The first pass replays the root as one stream and loses it. The second uses the three
    // streams of the plan, where stream 1 reports users/bob, so 1 + 3 = 4 replays are started and
    // the answer holds changes instead of a rescan.
    const CatchUp answer = split.catchUp(HistoryMark{kDatabase, 900});
    ASSERT_TRUE(answer.hasChanges()) << answer.text();
    EXPECT_EQ(answer.folderChanges()->folders,
              (std::map<std::string, Depth>{{root + "/users/bob", Depth::shallow}}));
    EXPECT_EQ(answer.folderChanges()->safeEventID, 1000u); // the mark of now, above the saved id
    EXPECT_EQ(replaysStarted(source), 4u);                 // one, then the plan's three
}

TEST(ChangeWatcher, AStreamThatCannotBeMadeLeavesNothingRunning) {
    test::ScriptedEventSource source(
        [](const EventStream::Configuration& c) -> std::optional<std::vector<EventBatch>> {
            if (c.tag == 2)
                return std::nullopt;
            return std::vector<EventBatch>{};
        });
    ChangeWatcher watcher(splitPlan("/r"), CatchUpPolicy{}, 1.0,
                          std::shared_ptr<EventSource>(&source, [](auto*) {}));
    // The mark has a usable id, so the reason comes from stream 2 alone. Streams 0 and 1 were
    // already running and are stopped again, which gives exactly two stops and shows that no
    // replay stream was left to stop.
    EXPECT_EQ(watcher.catchUp(HistoryMark{kDatabase, 900}),
              CatchUp::needsFullRescan(WatchRescanReason::streamUnavailable()));
    EXPECT_FALSE(watcher.isRunning());
    EXPECT_EQ(source.stops, 2);
}

TEST(ChangeWatcher, LiveSequenceTranslatesEachBatchAndMakesUpForLostStreams) {
    test::TempTree tree;
    tree.folder("users/ann");
    tree.folder("users/bob");
    const std::string root = tree.root().string();
    const EventFlags userDrop{EventFlags::mustScanSubDirs, EventFlags::userDropped};
    // Every batch is handed out when stream 0 starts, even those numbered 1 and 2. That fixes the
    // order of delivery whatever the order in which the streams run.
    test::ScriptedEventSource source([&](const EventStream::Configuration& c) {
        if (c.tag != 0)
            return std::vector<EventBatch>{};
        return std::vector<EventBatch>{
            EventBatch::make(0, {{"r", EventFlags::mount, 1}, {"r", EventFlags::historyDone, 2}}),
            EventBatch::overflowMarker(0),
            EventBatch::make(0, {{"r/users", EventFlags::eventIDsWrapped, 3}}),
            EventBatch::make(1, {{"r/users", userDrop, 4}}),
            EventBatch::make(2, {{"r/users/ann", mergedDrop, 5}}),
        };
    });
    source.current = 900;
    ChangeWatcher watcher(splitPlan(root), CatchUpPolicy{}, 1.0,
                          std::shared_ptr<EventSource>(&source, [](auto*) {}));
    ASSERT_TRUE(watcher.start());
    watcher.flush();
    // One flush of the watcher reaches each of the three streams.
    EXPECT_EQ(source.flushes, 3);
    watcher.stop();

    // The watcher is already stopped, so the loop ends at the first empty result instead of
    // waiting for more; what was queued before the stop is still delivered.
    auto sequence = watcher.changes().iterate();
    std::vector<FolderChanges> delivered;
    while (auto next = sequence.next())
        delivered.push_back(std::move(*next));
    ASSERT_EQ(delivered.size(), 5u); // the notices-only batch is not delivered
    EXPECT_EQ(delivered[0].fullRescan, WatchRescanReason::readerFellBehind());
    EXPECT_EQ(delivered[1].fullRescan, WatchRescanReason::eventIDsWrapped());
    // Stream 1 lost its events at its own root, so users is read again one level deep and its
    // subfolder bob completely. The folder ann is left out because stream 2 watches it and lost
    // nothing in this batch.
    EXPECT_EQ(delivered[2].folders, (std::map<std::string, Depth>{{root + "/users", Depth::shallow},
                                                                  {root + "/users/bob", Depth::deep}}));
    EXPECT_EQ(delivered[2].lostStreams, std::vector<std::int64_t>{1});
    EXPECT_FALSE(delivered[2].fullRescan);
    // Stream 2 has no stream nested in it, so its loss is made up for by one deep change of its
    // root.
    EXPECT_EQ(delivered[3].folders, (std::map<std::string, Depth>{{root + "/users/ann", Depth::deep}}));
    EXPECT_TRUE(delivered[4].folders.empty());
    // The last delivery comes from the flush and carries only the mark, which is the source's
    // current id of 900.
    EXPECT_EQ(delivered[4].safeEventID, 900u);
}

TEST(ChangeWatcher, ALiveChangeUnderAWatchedRootArrivesAsAFolderChange) {
    test::TempTree tree;
    tree.folder("docs/deep");
    const auto scope = WatchScope::make(tree.root().string(), {});
    if (!scope)
        GTEST_SKIP() << "temporary folder not on the root file system";
    // A latency longer than the test: only the flush delivers.
    ChangeWatcher watcher(WatchPlan::single(*scope), CatchUpPolicy{}, 30.0);
    ASSERT_TRUE(watcher.start());
    auto sequence = watcher.changes().iterate();

    tree.file("docs/deep/report.txt", 100);
    watcher.flush();
    const auto first = sequence.next();
    ASSERT_TRUE(first.has_value());
    // A new file is reported as a shallow change of the folder holding it, not under the file's
    // own path.
    EXPECT_EQ(first->folders,
              (std::map<std::string, Depth>{{tree.path("docs/deep").string(), Depth::shallow}}));
    EXPECT_GT(first->highestEventID, 0u);
    const auto mark = sequence.next();
    ASSERT_TRUE(mark.has_value());
    // The mark follows the changes it covers, so its id may not be below theirs; otherwise a later
    // catch-up from it would start too early or the order would be broken.
    EXPECT_GE(mark->safeEventID.value_or(0), first->highestEventID);
    watcher.stop();
    EXPECT_EQ(sequence.next(), std::nullopt);
}

TEST(ChangeWatcher, CatchesUpWithinOneRunFromTheHistoryAWatcherRecorded) {
    test::TempTree tree;
    tree.folder("a");
    tree.folder("b/c");
    const auto scope = WatchScope::make(tree.root().string(), {});
    if (!scope)
        GTEST_SKIP() << "temporary folder not on the root file system";
    ChangeWatcher recorder(WatchPlan::single(*scope), CatchUpPolicy{}, 1.0);
    // The recorder has to run before the mark is taken and the tree is changed, since the history
    // of this folder exists only while somebody watches it.
    ASSERT_TRUE(recorder.start());
    const HistoryMark mark = recorder.currentMark();
    ASSERT_TRUE(mark.uuid.has_value());

    tree.file("b/c/new", 10);
    std::filesystem::remove(tree.path("a"));
    // Without the flush the two changes could still be held back by the recorder's latency of one
    // second when the next watcher asks for them.
    recorder.flush();

    ChangeWatcher watcher(WatchPlan::single(*scope), CatchUpPolicy{}, 1.0);
    const CatchUp answer = watcher.catchUp(mark);
    ASSERT_TRUE(answer.hasChanges()) << answer.text();
    // Removing `a` changes the list of its parent, so the root is reported and the removed folder
    // is not. The new file makes b/c a shallow change.
    EXPECT_EQ(answer.folderChanges()->folders,
              (std::map<std::string, Depth>{{tree.root().string(), Depth::shallow},
                                            {tree.path("b/c").string(), Depth::shallow}}));
    EXPECT_GE(answer.folderChanges()->safeEventID.value_or(0), mark.eventID);

    // A folder nobody watched since the mark cannot be replayed.
    test::TempTree unwatched;
    const auto otherScope = WatchScope::make(unwatched.root().string(), {});
    // An assertion rather than a skip: the first temporary folder already had a scope, so this one
    // must have one too.
    ASSERT_TRUE(otherScope.has_value());
    ChangeWatcher other(WatchPlan::single(*otherScope), CatchUpPolicy{}, 1.0);
    EXPECT_EQ(other.catchUp(mark),
              CatchUp::needsFullRescan(WatchRescanReason::eventsDropped(EventLoss::kernel)));
    ChangeWatcher late(WatchPlan::single(*scope), CatchUpPolicy{}, 1.0);
    // Nor one of an earlier run, whose history identity was another.
    EXPECT_EQ(late.catchUp(HistoryMark{EventDatabaseUUID{{9}}, mark.eventID}),
              CatchUp::needsFullRescan(WatchRescanReason::historyReplaced()));
}

} // namespace kelvarin
