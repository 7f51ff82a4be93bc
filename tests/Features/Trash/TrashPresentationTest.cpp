/*
 * Checks the plain functions that turn a TrashSnapshot into what the Trash page shows: which
 * display it picks, the ring and legend, the disks, the texts on held-back rows, and the figures
 * of a finished deletion. No window or real Trash folder is involved. The three helpers build
 * history items, entries and volumes in memory. Tests of totals pass a snapshot through
 * TrashFigures::of and hand the result to the function under test, while the others call the
 * function directly on an entry, a report or a list. The tests share no state, so they can run in
 * any order.
 */
#include "Features/Trash/TrashPresentation.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using namespace TrashPresentation;

// The allocated size and the plain size are set apart on purpose: with allocated as nullopt, the
// tests expect byte counts to fall back to size. trashPath keeps its default, so a test that
// depends on it sets it itself.
HistoryItem item(std::string module, std::optional<std::int64_t> allocated,
                 ItemStatus status = ItemStatus::trashed, std::int64_t size = 0) {
    HistoryItem h;
    h.id = Uuid::random();
    h.sourceModule = std::move(module);
    h.allocatedSize = allocated;
    h.status = status;
    h.identity.size = size;
    // Reads h.sourceModule, not the parameter, because module has already been moved from.
    h.originalPath = "/home/u/before-" + h.sourceModule;
    return h;
}

// An entry without an owner stands for something we did not move. The path is built from the byte
// count, so entry(10) lies at /t/files/x10, which the held-back test relies on; two entries of
// equal size share a path.
TrashEntry entry(std::int64_t bytes, std::optional<HistoryItem> owner = std::nullopt) {
    return {"/t/files/x" + std::to_string(bytes), "x", bytes, false, std::move(owner)};
}

TrashVolume volume(std::vector<TrashEntry> entries,
                   TrashVolume::Access access = TrashVolume::Access::readable,
                   std::string path = "/t/files") {
    return {"Disk", std::move(path), access, std::move(entries)};
}

TEST(TrashDisplay, FailureFirstThenLoadingGatePageEmpty) {
    const TrashVolume denied = volume({}, TrashVolume::Access::denied, "/d");
    struct Case {
        const char* name;
        bool failed, loaded;
        TrashSnapshot snapshot;
        Display expected;
    };
    // The rows fix the precedence: a failure wins even over entries, and a read still running
    // shows as loading only while there are no volumes. One readable folder with entries is enough
    // for the page, although another is denied. Items in the snapshot's second list do not make it
    // a page.
    const std::vector<Case> cases{
        {"failed beats entries", true, true, {{volume({entry(5)})}, {}, {}}, Display::failed},
        {"loading without volumes", false, false, {}, Display::loading},
        {"loading with volumes decides by them", false, false, {{volume({entry(5)})}, {}, {}}, Display::page},
        {"all denied", false, true, {{denied}, {}, {}}, Display::gate},
        {"one denied with entries", false, true, {{denied, volume({entry(5)})}, {}, {}}, Display::page},
        {"empty", false, true, {{volume({})}, {}, {}}, Display::empty},
        {"empty and waiting", false, true, {{volume({})}, {item("QZ-05", 4)}, {}}, Display::empty},
    };
    for (const Case& c : cases) {
        const TrashFigures figures = TrashFigures::of(c.snapshot);
        // The last argument says whether there is anything to list, ours or not.
        EXPECT_EQ(display(c.failed, c.loaded, c.snapshot, !figures.mine.empty() || !figures.others.empty()),
                  c.expected)
            << c.name;
    }
}

TEST(TrashRing, SegmentsFollowTheRingOrderWithAGapAndTheLegendAlwaysKeepsOther) {
    struct Case {
        const char* name;
        std::vector<TrashEntry> entries;
        std::vector<Segment> segments;
        std::vector<SourceBytes> legend;
    };
    // The first row lists the 400 before the 600, so the expected order cannot come from the
    // input. Its bounds are running sums over the total of 1000: 0 to 0.6, then 0.6 to 1.0. When
    // all bytes are zero there is no segment at all, and the legend keeps only the other line.
    const std::vector<Case> cases{
        {"600 and 400",
         {entry(400, item("QZ-08", 400)), entry(600, item("QZ-05", 600))},
         {{TrashSource::largeFiles, 0, 0.6}, {TrashSource::duplicates, 0.6, 1.0}},
         {{TrashSource::largeFiles, 600}, {TrashSource::duplicates, 400}, {TrashSource::other, 0}}},
        {"all zero", {entry(0), entry(0, item("QZ-05", 0))}, {}, {{TrashSource::other, 0}}},
        {"only others", {entry(7), entry(3)}, {{TrashSource::other, 0, 1.0}}, {{TrashSource::other, 10}}},
        {"one byte", {entry(1)}, {{TrashSource::other, 0, 1.0}}, {{TrashSource::other, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TrashFigures figures = TrashFigures::of({{volume(c.entries)}, {}, {}});
        const auto got = segments(figures);
        // Stops the test on a wrong count, before the loop could index past the shorter list.
        ASSERT_EQ(got.size(), c.segments.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].source, c.segments[i].source);
            EXPECT_NEAR(got[i].start, c.segments[i].start, 1e-12);
            EXPECT_NEAR(got[i].end, c.segments[i].end, 1e-12);
        }
        EXPECT_EQ(legend(figures), c.legend);
    }
    // The owners have an allocated size of 0 here, yet the segments keep their 0.6 and 0.4 shares:
    // the ring measures the entries' own bytes.
    const auto drawn = segments(
        TrashFigures::of({{volume({entry(400, item("QZ-08", 0)), entry(600, item("QZ-05", 0))})}, {}, {}}));
    // The gap is 0.006 taken off the end: 0.6 becomes 0.594 and 1.0 becomes 0.994.
    EXPECT_NEAR(drawn[0].drawnEnd(), 0.594, 1e-12);
    EXPECT_NEAR(drawn[1].drawnEnd(), 0.994, 1e-12);
    // A segment narrower than the gap is cut to nothing, never drawn backwards: 0.503 - 0.006
    // would lie before the start at 0.5.
    EXPECT_EQ((Segment{TrashSource::other, 0.5, 0.503}.drawnEnd()), 0.5);
}

// What can be deleted here: moved by us and recorded as moved to the Trash, also when renamed inside
// the Trash since; never a copy whose move was not confirmed (unknown).
TEST(TrashFigures, SourcesAddUpToTheTotalAndOnlyWhatCanBeDeletedCountsAsDeletable) {
    HistoryItem movedAs = item("QZ-05", 1);
    movedAs.trashPath = "/t/files/before-QZ-05";
    const TrashEntry renamed = entry(60, movedAs);
    const TrashSnapshot snapshot{
        {volume({entry(10, item("QZ-02", 1)), entry(20, item("", 1)),
                 entry(30, item("QZ-06", 1, ItemStatus::unknown)), entry(40), renamed}),
         volume({entry(50, item("QZ-03", 1))}, TrashVolume::Access::readable, "/u")},
        {},
        {}};
    const TrashFigures figures = TrashFigures::of(snapshot);
    std::int64_t sum = 0;
    // Walking over the enum's cases shows that the sources together account for the whole total,
    // with nothing lost or counted twice.
    for (const TrashSource source : enumCases<TrashSource>())
        sum += figures.bytes(source);
    EXPECT_EQ(sum, figures.trashBytes);
    EXPECT_EQ(figures.trashBytes, 210);
    EXPECT_EQ(figures.bytes(TrashSource::review), 30);
    EXPECT_EQ(figures.bytes(TrashSource::other), figures.othersBytes);
    // Of the 210 bytes, the unconfirmed 30 and the 40 without an owner drop out, leaving 10 + 20 +
    // 60 + 50 across both volumes.
    EXPECT_EQ(figures.selectableBytes, 140);
    EXPECT_EQ(figures.selectableCount, 4);
    // The largest of ours comes first, though it was added last to its volume.
    EXPECT_EQ(figures.mine.front()->bytes, 60);
}

// An entry of ours that cannot be checked says why on its row; one that can says nothing, also
// when it was renamed inside the Trash, where the put back and the deletion both find it.
TEST(TrashHeldBack, AnEntryOfOursThatCannotBeCheckedSaysWhy) {
    struct Case {
        const char* name;
        std::optional<ItemStatus> owner; // none: not ours
        bool renamed = false;
        const char* expected;
    };
    const Case cases[] = {
        {.name = "moved by a clean", .owner = ItemStatus::trashed, .expected = ""},
        {.name = "found in the Trash after a stopped clean",
         .owner = ItemStatus::unknown,
         .expected = "Move not confirmed: put it back in Recovery, or empty it in the file manager"},
        {.name = "renamed inside the Trash", .owner = ItemStatus::trashed, .renamed = true, .expected = ""},
        {.name = "found, then renamed",
         .owner = ItemStatus::unknown,
         .renamed = true,
         .expected = "Move not confirmed: put it back in Recovery, or empty it in the file manager"},
        {.name = "no longer recorded in the Trash",
         .owner = ItemStatus::deleting,
         .expected = "Not in the Trash any more"},
        {.name = "not ours", .expected = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<HistoryItem> owner;
        if (c.owner) {
            owner = item("QZ-05", 1, *c.owner);
            // The entry itself lies at /t/files/x10, so the first path differs from it and stands
            // for a rename, while the second matches it.
            owner->trashPath = c.renamed ? "/t/files/before-QZ-05" : "/t/files/x10";
        }
        const TrashEntry shown = entry(10, owner);
        EXPECT_EQ(heldBack(shown), c.expected);
        // An empty reason is not enough to be selectable: an entry that is not ours has none
        // either, and still cannot be checked.
        EXPECT_EQ(isSelectable(shown), c.owner && std::string_view(c.expected).empty());
    }
}

TEST(TrashGate, DisksAndWhatTheHistoryRecordedInFoldersThatCouldNotBeRead) {
    const TrashSnapshot snapshot{{volume({}, TrashVolume::Access::denied, "/home/u/.local/share/Trash/files"),
                                  volume({}, {}, "/m/.Trash-0/files")},
                                 {},
                                 {item("QZ-05", 1'000'000'000), item("QZ-05", 1'000'000'000),
                                  item("QZ-04", 1'000'000'000), item("QZ-05", 1'000'000'000),
                                  item("QZ-07", std::nullopt), item("QZ-03", 0)}};
    const TrashFigures figures = TrashFigures::of(snapshot);
    EXPECT_EQ(figures.recorded.count, 6);
    // Four items of 1'000'000'000 count; the one without an allocated size falls back to its size
    // of 0.
    EXPECT_EQ(figures.recorded.bytes, 4'000'000'000);
    const auto sources = recordedSources(figures.recorded);
    ASSERT_EQ(sources.size(), 4u);
    EXPECT_EQ(sources[0].id, "largeFiles");
    // Shares are relative to the largest source, not to the total: 3 of 3 thousand million gives
    // 1, and 1 of 3 gives a third.
    EXPECT_EQ(sources[0].share, 1.0);
    EXPECT_EQ(sources[1].id, "leftovers");
    EXPECT_NEAR(sources[1].share, 1.0 / 3.0, 1e-12);
    // Ties keep the order of the cases; an item without a size makes its source appear with 0.
    EXPECT_EQ(sources[2].id, "applications");
    EXPECT_EQ(sources[3].id, "developer");
    EXPECT_EQ(sources[3].bytes, 0);

    const auto disks = byDisk(snapshot);
    // Two volumes give three rows, the last being the one with the id "other". A locked disk has
    // no byte figure, which is different from the 0 of a folder that was read and found empty.
    ASSERT_EQ(disks.size(), 3u);
    EXPECT_TRUE(disks[0].locked);
    EXPECT_EQ(disks[0].bytes, std::nullopt);
    EXPECT_EQ(disks[1].bytes, 0);
    EXPECT_EQ(disks[2].id, "other");
    EXPECT_TRUE(disks[2].locked);
    // With nothing recorded there is no largest source to divide by, so the list is empty.
    EXPECT_TRUE(recordedSources(TrashFigures::of(TrashSnapshot{}).recorded).empty());
}

TEST(TrashOutcome, FiguresNeverDivideByZeroAndReasonsFallBackToCouldNotBeDeleted) {
    using Code = CleanupReason::Code;
    TrashDeletionReport nothing;
    // The total is at least 1 so that it can serve as a divisor even for an empty report.
    EXPECT_EQ(outcome(nothing).total, 1);
    EXPECT_EQ(outcome(nothing).fraction, 0);
    TrashDeletionReport mixed;
    mixed.deleted = {item("QZ-05", std::nullopt, ItemStatus::deleted, 300)}; // counts its recorded size
    mixed.kept = {{Uuid::random(), item("QZ-05", 100), CleanupReason{Code::trashCopyChanged, {}}},
                  {Uuid::random(), std::nullopt, CleanupReason{Code::deleteFailed, {}}}};
    EXPECT_EQ(outcome(mixed).freedBytes, 300);
    EXPECT_EQ(outcome(mixed).keptBytes, 100);
    // 300 freed out of 300 + 100. The kept line without a history item adds nothing to either
    // side.
    EXPECT_DOUBLE_EQ(outcome(mixed).fraction, 0.75);
    TrashDeletionReport zeros;
    zeros.kept = {{Uuid::random(), item("QZ-05", 0), CleanupReason{Code::notTrashed, {}}}};
    EXPECT_EQ(outcome(zeros).fraction, 0);

    // The last three codes share one text, the general one for codes without wording of their own.
    const std::vector<std::pair<Code, std::string_view>> reasons{
        {Code::unreadable, "Could not be checked: kept"},
        {Code::trashCopyMissing, "No longer in the Trash"},
        {Code::trashCopyChanged, "Changed since it was moved: kept"},
        {Code::notTrashed, "Not in the Trash any more"},
        {Code::outsideTrash, "Not in the Trash folder: kept"},
        {Code::mountedInside, "A disk is mounted inside it: kept"},
        {Code::deleteFailed, "Could not be deleted: kept"},
        {Code::interruptedNotDeleted, "Could not be deleted: kept"},
        {Code::appRunning, "Could not be deleted: kept"},
    };
    for (const auto& [code, text] : reasons)
        EXPECT_EQ(reasonText(code), text);
}

TEST(TrashLists, SixOtherRowsThenOneLineAndShownNames) {
    std::vector<TrashEntry> entries;
    for (int i = 0; i < 6; ++i)
        entries.push_back(entry(100 - i));
    entries.push_back(entry(7));
    // Holds pointers into entries, so entries must be complete before the first address is taken:
    // a later push_back could move its elements.
    TrashEntryRefs others;
    for (std::size_t i = 0; i < 6; ++i)
        others.push_back(&entries[i]);
    EXPECT_EQ(overflow(others).count, 0);
    others.push_back(&entries[6]);
    // The seventh row is the first beyond the limit, so only its 7 bytes go into the summary line.
    EXPECT_EQ(overflow(others).count, 1);
    EXPECT_EQ(overflow(others).bytes, 7);
    // 40 from the allocated size, plus 2 from the size of the item that has none.
    EXPECT_EQ(waitingBytes({item("QZ-05", 40), item("QZ-05", std::nullopt, ItemStatus::trashed, 2)}), 42);
    TrashEntry renamed = entry(1, item("QZ-05", 1));
    renamed.name = "before-QZ-05_1";
    // For an entry of ours the name comes from its original path, not from the suffixed name it
    // has in the Trash.
    EXPECT_EQ(shownName(renamed), "before-QZ-05");
    EXPECT_EQ(shownName(entry(1)), "x");
    // The symbol is 0.4 of the badge: 84 gives 33.6 and 60 gives 24.
    EXPECT_DOUBLE_EQ(badgeSymbolSize(84), 33.6);
    EXPECT_DOUBLE_EQ(badgeSymbolSize(60), 24);
}

} // namespace
} // namespace kelvarin
