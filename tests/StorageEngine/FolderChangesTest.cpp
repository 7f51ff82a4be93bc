/*
 * Pins the rules by which FolderChanges collects and merges results: the deeper depth wins, the
 * first rescan reason stays, lost streams form an ascending set and event ids take the larger
 * value. It also checks which fields count for `isEmpty` and how rescan reasons compare and print.
 */
#include "StorageEngine/FolderChanges.h"

#include <gtest/gtest.h>

namespace kelvarin {

using Depth = FolderChanges::Depth;

TEST(FolderChanges, DeepBeatsShallowFromEitherSideAndInsertKeepsDeep) {
    FolderChanges deep, shallow;
    deep.insert("/a", Depth::deep);
    shallow.insert("/a", Depth::shallow);
    shallow.insert("/b", Depth::shallow);

    // Each merge works on a copy, so both directions start from the same two inputs and must give
    // the same folders.
    FolderChanges left = deep;
    left.merge(shallow);
    FolderChanges right = shallow;
    right.merge(deep);
    EXPECT_EQ(left.folders, (std::map<std::string, Depth>{{"/a", Depth::deep}, {"/b", Depth::shallow}}));
    EXPECT_EQ(right.folders, left.folders);

    // A later shallow insert does not weaken /a, while a later deep one does raise /b.
    left.insert("/a", Depth::shallow);
    EXPECT_EQ(left.folders.at("/a"), Depth::deep);
    left.insert("/b", Depth::deep);
    EXPECT_EQ(left.folders.at("/b"), Depth::deep);
}

TEST(FolderChanges, FirstReasonWins) {
    FolderChanges wrapped;
    wrapped.requestFullRescan(WatchRescanReason::eventIDsWrapped());
    FolderChanges behind;
    behind.requestFullRescan(WatchRescanReason::readerFellBehind());

    // The receiving side counts as first: `a` keeps its own reason, and only `none`, which has no
    // reason yet, takes over the other's.
    FolderChanges a = wrapped;
    a.merge(behind);
    EXPECT_EQ(a.fullRescan, WatchRescanReason::eventIDsWrapped());
    FolderChanges none;
    none.merge(behind);
    EXPECT_EQ(none.fullRescan, WatchRescanReason::readerFellBehind());
    none.requestFullRescan(WatchRescanReason::historyReplaced());
    EXPECT_EQ(none.fullRescan, WatchRescanReason::readerFellBehind());
}

TEST(FolderChanges, LostStreamsStayAscendingWithoutDuplicates) {
    // The ids go in as 3, 1 and then 2, 3 through the merge; the second 3 is dropped and the rest
    // is sorted to 1, 2, 3.
    FolderChanges a;
    a.addLostStream(3);
    a.addLostStream(1);
    FolderChanges b;
    b.addLostStream(2);
    b.addLostStream(3);
    a.merge(b);
    EXPECT_EQ(a.lostStreams, (std::vector<std::int64_t>{1, 2, 3}));
}

TEST(FolderChanges, EventIdsTakeTheLargerAndAnAbsentSafeIdChangesNothing) {
    struct Case {
        std::optional<std::uint64_t> mine, other, expected;
    };
    // An absent id on either side yields to the present one, and of 400 and 500 the result is 500
    // in both directions.
    const Case cases[] = {
        {std::nullopt, 500, 500},
        {500, std::nullopt, 500},
        {500, 400, 500},
        {400, 500, 500},
    };
    for (const auto& c : cases) {
        FolderChanges a, b;
        a.safeEventID = c.mine;
        b.safeEventID = c.other;
        a.highestEventID = 7;
        b.highestEventID = 9;
        a.merge(b);
        EXPECT_EQ(a.safeEventID, c.expected);
        EXPECT_EQ(a.highestEventID, 9u);
    }
}

TEST(FolderChanges, OnlyFoldersAndReasonsMakeItNonEmpty) {
    FolderChanges c;
    c.safeEventID = 5;
    c.highestEventID = 6;
    c.addLostStream(2);
    // Ids and lost streams alone ask for no folder to be read again, so they leave the object
    // empty; a rescan reason does not.
    EXPECT_TRUE(c.isEmpty());
    c.requestFullRescan(WatchRescanReason::replayTimedOut());
    EXPECT_FALSE(c.isEmpty());
}

TEST(WatchRescanReason, ComparesPayloadsOnlyForCasesThatCarryOne) {
    EXPECT_EQ(WatchRescanReason::gapTooLarge(5), WatchRescanReason::gapTooLarge(5));
    EXPECT_NE(WatchRescanReason::gapTooLarge(5), WatchRescanReason::gapTooLarge(6));
    EXPECT_NE(WatchRescanReason::eventsDropped(EventLoss::kernel),
              WatchRescanReason::eventsDropped(EventLoss::rootMerged));
    // A payload is printed in parentheses after the case name, and a case without one prints the
    // bare name.
    EXPECT_EQ(WatchRescanReason::gapTooLarge(4000001).text(), "gapTooLarge(4000001)");
    EXPECT_EQ(WatchRescanReason::eventsDropped(EventLoss::rootDelivery).text(),
              "eventsDropped(rootDelivery)");
    EXPECT_EQ(WatchRescanReason::streamUnavailable().text(), "streamUnavailable");
}

} // namespace kelvarin
