/*
 * Checks the two decisions about catching up with a recorded event history: whether a saved
 * position can be replayed at all, and whether a replay in progress should go on, be accepted or
 * give way to a full rescan. Both tests run tables whose rows sit on either side of each limit or
 * meet two conditions at once.
 */
#include "StorageEngine/CatchUpPolicy.h"

#include <gtest/gtest.h>

namespace kelvarin {

namespace {
const EventDatabaseUUID U{{1}};
const EventDatabaseUUID V{{2}};
using Decision = CatchUpPolicy::Decision;
using Reason = WatchRescanReason;
} // namespace

TEST(CatchUpPolicy, DecidesWhetherTheHistoryCanBeReplayed) {
    struct Case {
        const char* name;
        HistoryMark saved, current;
        Decision expected;
    };
    // The first row also has a changed identity, so its reason shows that a saved id of 0 is
    // checked first. The gap is current minus saved: 4'000'100 - 100 is exactly 4'000'000 and is
    // replayed from 100, while one more event gives 4'000'001 and a rescan.
    const Case cases[] = {
        {"saved id 0 beats a replaced history",
         {U, 0},
         {V, 50},
         Decision::fullRescan(Reason::historyUnavailable())},
        {"saved without identity",
         {std::nullopt, 100},
         {U, 200},
         Decision::fullRescan(Reason::historyUnavailable())},
        {"current without identity",
         {U, 100},
         {std::nullopt, 200},
         Decision::fullRescan(Reason::historyUnavailable())},
        {"identity changed", {U, 100}, {V, 200}, Decision::fullRescan(Reason::historyReplaced())},
        {"saved ahead", {U, 200}, {U, 100}, Decision::fullRescan(Reason::savedEventAhead())},
        {"gap exactly at the limit", {U, 100}, {U, 4'000'100}, Decision::replay(100)},
        {"gap one past the limit",
         {U, 100},
         {U, 4'000'101},
         Decision::fullRescan(Reason::gapTooLarge(4'000'001))},
        {"no gap", {U, 100}, {U, 100}, Decision::replay(100)},
    };
    const CatchUpPolicy policy;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(policy.decide(c.saved, c.current), c.expected);
    }
}

TEST(CatchUpPolicy, JudgesAReplayInProgress) {
    using namespace std::chrono;
    // Makes n different paths, so n is also the number of folders the limit counts.
    const auto folders = [](int n) {
        FolderChanges c;
        for (int i = 0; i < n; ++i)
            c.insert("/f" + std::to_string(i), FolderChanges::Depth::shallow);
        return c;
    };
    FolderChanges wrapped;
    wrapped.requestFullRescan(Reason::eventIDsWrapped());
    struct Case {
        const char* name;
        FolderChanges changes;
        bool finished;
        nanoseconds taken;
        std::optional<CatchUp> expected;
    };
    // The folder limit holds even for a finished replay, but the deadline only for an unfinished
    // one: 30 seconds pass when finished, 20 seconds and a microsecond fail when not. An empty
    // result means keep reading.
    const Case cases[] = {
        {"a reason ends it", wrapped, false, seconds(1), CatchUp::needsFullRescan(Reason::eventIDsWrapped())},
        {"too many folders even when finished", folders(50'001), true, seconds(1),
         CatchUp::needsFullRescan(Reason::tooManyChanges(50'001))},
        {"the folder limit itself is fine", folders(50'000), true, seconds(1),
         CatchUp::changes(folders(50'000))},
        {"finished late is still accepted", folders(3), true, seconds(30), CatchUp::changes(folders(3))},
        {"exactly the deadline keeps reading", folders(10), false, seconds(20), std::nullopt},
        {"past the deadline", folders(10), false, seconds(20) + nanoseconds(1000),
         CatchUp::needsFullRescan(Reason::replayTimedOut())},
    };
    const CatchUpPolicy policy;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(policy.verdict(c.changes, c.finished, c.taken), c.expected);
    }
}

} // namespace kelvarin
