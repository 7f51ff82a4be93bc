/*
 * Feeds a PreviewRecorder by hand with one update per folder listing and reads the outcome through
 * snapshot(). The root is named first; each apply() then returns the slots for the listing's
 * pending folders, and later updates are addressed to those slots, so a parent is applied before
 * its children. An entry becomes complete once its own listing and all the subfolder listings it
 * waits for have arrived.
 */
#include "StorageEngine/PreviewRecorder.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

PreviewFolder pending(const char* name, std::uint32_t index) {
    return PreviewFolder{name, NodeID::make(1, index), PreviewFolder::State::pending};
}

// Builds the update for one listing. Jobs is how many subfolders will still send updates; left at
// -1 it equals the number of folders passed, which fits when all of them are pending.
PreviewUpdate listing(std::int32_t slot, bool owns, std::int64_t bytes, std::int64_t files,
                      std::vector<PreviewFolder> folders = {}, std::int64_t jobs = -1) {
    PreviewUpdate update;
    update.slot = slot;
    update.ownsSlot = owns;
    update.allocated = bytes;
    update.files = files;
    // Taken before the move below, after which the size of folders can no longer be relied on.
    if (jobs < 0)
        jobs = static_cast<std::int64_t>(folders.size());
    update.folders = std::move(folders);
    update.subfolderJobs = jobs;
    return update;
}

TEST(PreviewRecorder, IsEmptyUntilTheRootIsNamed) {
    PreviewRecorder recorder(2, 4096);
    EXPECT_EQ(recorder.snapshot(), ScanPreview::empty());
    EXPECT_EQ(ScanPreview::empty().root(), nullptr);
    recorder.nameRoot("/data", NodeID::make(0, 0));
    const ScanPreview preview = recorder.snapshot();
    ASSERT_EQ(preview.nodes.size(), 1u);
    EXPECT_EQ(preview.root()->name, "/data");
    EXPECT_EQ(preview.root()->allocatedBytes, 0);
    EXPECT_FALSE(preview.root()->isComplete);
    EXPECT_TRUE(preview.children(0).empty());
}

TEST(PreviewRecorder, FoldersBelowDepthTwoCountIntoTheirShownAncestor) {
    // Root holds A and B, A holds C, C holds D and E; the worker reports folders only at depth 0 and 1.
    PreviewRecorder recorder(2, 4096);
    recorder.nameRoot("/r", NodeID::make(0, 0));
    const auto rootSlots = recorder.apply(listing(0, true, 10, 1, {pending("A", 0), pending("B", 1)}));
    // Slot 0 is the root, so A and B take 1 and 2, and C takes 3 when A's listing arrives.
    ASSERT_EQ(rootSlots, (std::vector<std::int32_t>{1, 2}));
    const auto aSlots = recorder.apply(listing(1, true, 20, 2, {pending("C", 2)}));
    ASSERT_EQ(aSlots, std::vector<std::int32_t>{3});
    recorder.apply(listing(2, true, 5, 1));
    // C lists at depth 2: it reports no folders, its two subfolders count into C.
    recorder.apply(listing(3, true, 100, 4, {}, 2));
    // Not owning the slot means this is a folder below C whose numbers are added to C's entry. C
    // still waits for one more of its two.
    recorder.apply(listing(3, false, 7, 1));
    ScanPreview preview = recorder.snapshot();
    ASSERT_EQ(preview.nodes.size(), 4u);
    EXPECT_EQ(preview.nodes[3].name, "C");
    EXPECT_EQ(preview.nodes[3].depth, 2);
    EXPECT_FALSE(preview.nodes[3].isComplete);
    EXPECT_FALSE(preview.nodes[0].isComplete);
    // Ranges are half-open: the root's children are entries 1 and 2, A's only child is entry 3.
    EXPECT_EQ(preview.children(0), (ScanPreview::Range{1, 3}));
    EXPECT_EQ(preview.children(1), (ScanPreview::Range{3, 4}));
    recorder.apply(listing(3, false, 3, 1));
    preview = recorder.snapshot();
    EXPECT_TRUE(preview.nodes[3].isComplete);
    EXPECT_TRUE(preview.nodes[0].isComplete);
    // C sums 100 + 7 + 3 = 110, A adds its own 20 for 130, and the root has 10 + 130 + 5 = 145.
    EXPECT_EQ(preview.nodes[3].allocatedBytes, 110);
    EXPECT_EQ(preview.nodes[1].allocatedBytes, 130);
    EXPECT_EQ(preview.nodes[0].allocatedBytes, 145);
    EXPECT_EQ(preview.nodes[0].files, 10);
}

TEST(PreviewRecorder, AFullRecorderFoldsFoldersIntoTheListingsEntry) {
    PreviewRecorder recorder(2, 1);
    recorder.nameRoot("/r", NodeID::make(0, 0));
    const auto slots = recorder.apply(listing(0, true, 1, 1, {pending("A", 0), pending("B", 1)}));
    // The root fills the single place, so both folders are given the root's slot and their updates
    // land there: 1 + 2 + 3 = 6 bytes.
    EXPECT_EQ(slots, (std::vector<std::int32_t>{0, 0}));
    recorder.apply(listing(0, false, 2, 1));
    EXPECT_FALSE(recorder.snapshot().root()->isComplete);
    recorder.apply(listing(0, false, 3, 1));
    const ScanPreview preview = recorder.snapshot();
    ASSERT_EQ(preview.nodes.size(), 1u);
    EXPECT_TRUE(preview.root()->hasFoldedFolders);
    EXPECT_TRUE(preview.root()->isComplete);
    EXPECT_EQ(preview.root()->allocatedBytes, 6);
}

TEST(PreviewRecorder, UnreadableSkippedAndCancelledListingsMarkTheirEntries) {
    PreviewRecorder recorder(2, 4096);
    recorder.nameRoot("/r", NodeID::make(0, 0));
    // All four folders get an entry, but only the two pending ones will be listed, hence 2 jobs
    // and just slots 1 and 4 in the answer.
    const auto slots = recorder.apply(listing(
        0, true, 0, 0,
        {pending("A", 0), PreviewFolder{"mnt", NodeID::make(1, 1), PreviewFolder::State::skipped},
         PreviewFolder{"locked", NodeID::make(1, 2), PreviewFolder::State::unreadable}, pending("B", 3)},
        2));
    ASSERT_EQ(slots, (std::vector<std::int32_t>{1, 4}));
    PreviewUpdate failed = listing(1, true, 0, 0);
    failed.outcome = PreviewOutcome::unreadable;
    recorder.apply(failed);
    PreviewUpdate cancelled = listing(4, true, 0, 0);
    cancelled.outcome = PreviewOutcome::partial;
    recorder.apply(cancelled);
    const ScanPreview preview = recorder.snapshot();
    ASSERT_EQ(preview.nodes.size(), 5u);
    EXPECT_TRUE(preview.nodes[1].isUnreadable);
    EXPECT_TRUE(preview.nodes[2].isSkipped);
    EXPECT_TRUE(preview.nodes[2].isComplete);
    EXPECT_TRUE(preview.nodes[3].isUnreadable);
    EXPECT_FALSE(preview.nodes[4].isUnreadable);
    // A cancelled listing still ends the wait for its entry, so the entry is complete yet has
    // unknown content. That mark climbs to the root.
    EXPECT_TRUE(preview.nodes[4].containsUnknown);
    EXPECT_TRUE(preview.nodes[4].isComplete);
    EXPECT_TRUE(preview.nodes[0].containsUnknown);
    EXPECT_TRUE(preview.nodes[0].isComplete);

    // A folder counted into an ancestor's entry that cannot be listed marks that entry unknown.
    PreviewRecorder folded(2, 1);
    folded.nameRoot("/r", NodeID::make(0, 0));
    folded.apply(listing(0, true, 0, 0, {pending("A", 0)}));
    // The same failed update is reused, now addressed to the root's slot without owning it.
    failed.slot = 0;
    failed.ownsSlot = false;
    folded.apply(failed);
    const ScanPreview foldedPreview = folded.snapshot();
    EXPECT_FALSE(foldedPreview.root()->isUnreadable);
    EXPECT_TRUE(foldedPreview.root()->containsUnknown);
}

} // namespace
} // namespace kelvarin
