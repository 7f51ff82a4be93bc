/*
 * Runs an UpdateWorker over a small in-memory disk and checks what it leaves behind. Each test
 * builds its disk, wraps jobs as listing or probe work and hands them to runWorker, which queues
 * them and returns the output. Node ids tie that output together: links join a job's folder to
 * nodes in the worker's fragment, and sightings point at those same nodes. UpdateSignals is shared
 * with the worker, taking counts out and cancellation in.
 */
#include "StorageEngine/UpdateWorker.h"

#include "tests/Support/FakeDirectoryReader.h"
#include "tests/Support/ListingHooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

using Outcome = ListingReport::Outcome;
// Fragment number given to the worker. It differs from the 1 in folderA and folderB, so an id in
// the output shows whether it names a new node or the folder that was asked for.
constexpr std::uint32_t scratch = 10;

FakeDirectoryReader::Entry listedFolder(std::string name, bool mountPoint = false, std::uint32_t access = 7) {
    DirectoryEntry e;
    e.kind = DirectoryEntry::Kind::directory;
    e.modificationTime = 500;
    e.isMountPoint = mountPoint;
    e.userAccess = access;
    return {e, std::move(name)};
}

// The one size serves as both logical and allocated. A link count above 1 is what makes the worker
// record a sighting.
FakeDirectoryReader::Entry listedFile(std::string name, std::int64_t size, std::uint32_t links = 1,
                                      std::uint64_t id = 0) {
    DirectoryEntry e;
    e.kind = DirectoryEntry::Kind::file;
    e.fileID = id;
    e.linkCount = links;
    e.logicalSize = size;
    e.allocatedSize = size;
    e.modificationTime = 600;
    return {e, std::move(name)};
}

// Runs one worker over the given items and hands back its output.
UpdateOutput runWorker(const FakeDirectoryReader& disk, std::vector<UpdateWork> items, UpdateSignals& signals,
                       const test::ListingHooks& hooks = test::ListingHooks({}, {})) {
    WorkQueue<UpdateWork> queue(1);
    queue.push(std::move(items));
    // The factory copies the disk, so a test must finish setting it up before calling runWorker.
    // The threshold of 1'000'000 below decides which files get their own node: 2'000'000 does,
    // while 100 and 50 share one aggregate.
    const auto reader = hooks.readers([&disk] { return std::make_unique<FakeDirectoryReader>(disk); });
    UpdateWorker worker(queue, signals, ScanConfiguration("/", 1'000'000, 1), reader(), scratch);
    worker.run();
    return std::move(worker.output());
}

UpdateWork listing(NodeID node, std::string path, bool recursive, std::int32_t planned,
                   NodeFlags nature = {}) {
    UpdateWork work;
    work.value = ListJob{node, std::move(path), recursive, planned, nature};
    return work;
}

UpdateWork probe(std::string parent, std::vector<ListJob> members) {
    UpdateWork work;
    work.value = UpdateWork::Probe{std::move(parent), std::move(members)};
    return work;
}

const NodeID folderA = NodeID::make(1, 4);
const NodeID folderB = NodeID::make(1, 5);

// The verdict belongs to the group: if one sibling no longer matches its job, both come back as
// parentChanged, including the one that is still fine.
TEST(UpdateWorker, ProbesConfirmAGroupOfSiblingsOrAskForTheirParent) {
    struct Case {
        const char* name;
        std::vector<FakeDirectoryReader::Entry> parent;
        // What the job says b was before. Finding b to be a mount point is a change when this is
        // empty; when it holds mountPoint the group is confirmed, but b is reported as
        // attributesOnly.
        NodeFlags natureOfB;
        std::vector<Outcome> outcomes;
    };
    const Case cases[] = {
        {"both siblings are unchanged folders",
         {listedFolder("a"), listedFolder("b")},
         {},
         {Outcome::listed, Outcome::listed}},
        {"one sibling was renamed away",
         {listedFolder("a"), listedFolder("renamed")},
         {},
         {Outcome::parentChanged, Outcome::parentChanged}},
        {"one sibling became a file",
         {listedFolder("a"), listedFile("b", 10)},
         {},
         {Outcome::parentChanged, Outcome::parentChanged}},
        {"one sibling became a mount point",
         {listedFolder("a"), listedFolder("b", true)},
         {},
         {Outcome::parentChanged, Outcome::parentChanged}},
        {"a mount point that still is one",
         {listedFolder("a"), listedFolder("b", true)},
         NodeFlags::mountPoint,
         {Outcome::listed, Outcome::attributesOnly}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDirectoryReader disk;
        disk.addFolder("/p", c.parent);
        disk.addFolder("/p/a", {listedFile("f", 2'000'000)});
        disk.addFolder("/p/b", {});
        UpdateSignals signals;
        const UpdateOutput output =
            runWorker(disk,
                      {probe("/p", {ListJob{folderA, "/p/a", false, 0, {}},
                                    ListJob{folderB, "/p/b", false, 1, c.natureOfB}})},
                      signals);
        ASSERT_EQ(output.reports.size(), c.outcomes.size());
        for (std::size_t k = 0; k < c.outcomes.size(); ++k) {
            EXPECT_EQ(output.reports[k].outcome, c.outcomes[k]);
            EXPECT_EQ(output.reports[k].entry.has_value(), c.outcomes[k] != Outcome::parentChanged);
        }
        // Counted per group: two members under /p make one probe.
        EXPECT_EQ(signals.foldersProbed.load(), 1);
    }
}

// With recursive false the worker does not go into the subfolders. They come back in directories,
// with an access value of 0 showing up as not listable.
TEST(UpdateWorker, ASingleFolderListingReportsItsSubfoldersInsteadOfQueuingThem) {
    FakeDirectoryReader disk;
    disk.addFolder("/p",
                   {listedFolder("open"), listedFolder("closed", false, 0), listedFile("big", 2'000'000)});
    UpdateSignals signals;
    const UpdateOutput output = runWorker(disk, {listing(folderA, "/p", false, 0)}, signals);
    ASSERT_EQ(output.directories.size(), 2u);
    EXPECT_TRUE(output.directories[0].isListable);
    EXPECT_FALSE(output.directories[1].isListable);
    ASSERT_EQ(output.reports.size(), 1u);
    EXPECT_EQ(output.reports[0].directoryCount, 2);
    EXPECT_EQ(output.reports[0].outcome, Outcome::listed);
    ASSERT_EQ(output.links.size(), 1u);
    // Reads as folder, first child, child count and flags: the two folders and the big file are
    // nodes 0 to 2 of the worker's fragment.
    EXPECT_EQ(output.links[0], (DirectoryLink{folderA, NodeID::make(scratch, 0), 3, {}}));
    EXPECT_EQ(signals.foldersListed.load(), 1);
    EXPECT_EQ(signals.nodesAdded.load(), 3);
}

// The worker goes on to /p/sub itself, so two folders are listed and two links made, /p to sub and
// sub to f. The one report stands for the whole subtree.
TEST(UpdateWorker, ARecursiveListingListsItsSubtreeAndReportsOnlyItsTop) {
    FakeDirectoryReader disk;
    disk.addFolder("/p", {listedFolder("sub")});
    disk.addFolder("/p/sub", {listedFile("f", 2'000'000)});
    UpdateSignals signals;
    const UpdateOutput output = runWorker(disk, {listing(folderA, "/p", true, 0)}, signals);
    EXPECT_TRUE(output.directories.empty());
    ASSERT_EQ(output.reports.size(), 1u);
    EXPECT_EQ(output.links.size(), 2u);
    EXPECT_EQ(signals.foldersListed.load(), 2);
}

// A link's bytes are held back from the fragment and kept in the sighting, so that several links
// of one file do not add its size more than once. Here the sighting has 4'000'000 while the node's
// logical size is 0.
TEST(UpdateWorker, EveryLinkOfAMultiplyLinkedFileStartsAsADuplicate) {
    FakeDirectoryReader disk;
    disk.addFolder("/p", {listedFile("large", 4'000'000, 2, 77), listedFile("small", 100, 2, 78),
                          listedFile("plain", 50)});
    UpdateSignals signals;
    const UpdateOutput output = runWorker(disk, {listing(folderA, "/p", false, 0)}, signals);
    ASSERT_EQ(output.sightings.size(), 2u);
    const TreeFragment& f = output.fragment;
    ASSERT_EQ(f.nodeCount(), 2u); // the large link, then the aggregate of the two small entries
    const HardLinkSighting& large = output.sightings[0];
    EXPECT_FALSE(large.isSmall);
    EXPECT_EQ(large.node, NodeID::make(scratch, 0));
    EXPECT_EQ(large.site, NodeID::make(scratch, 0));
    EXPECT_EQ(large.logical, 4'000'000);
    EXPECT_TRUE(f.flags[0].contains(NodeFlags::hardLinkDuplicate));
    EXPECT_EQ(f.logical[0], 0);
    // A small link has no node of its own, so its sighting names the aggregate. That aggregate
    // counts both entries, but of their 150 bytes it holds just the 50 of plain.
    const HardLinkSighting& small = output.sightings[1];
    EXPECT_TRUE(small.isSmall);
    EXPECT_EQ(small.node, NodeID::make(scratch, 1));
    EXPECT_TRUE(f.flags[1].contains(NodeFlags::aggregate));
    EXPECT_EQ(f.itemCount[1], 2u);
    EXPECT_EQ(f.logical[1], 50); // only the unlinked file's bytes until an owner is chosen
}

// The failure shows in three places: a link with no first child and the unreadable flag, an
// inaccessible item with the reason, and a report, so the job does not vanish from the output.
TEST(UpdateWorker, AFolderThatCannotBeOpenedIsStillLinkedAndReported) {
    FakeDirectoryReader disk;
    disk.addFailure("/p", DirectoryReadError::permissionDenied());
    UpdateSignals signals;
    const UpdateOutput output = runWorker(disk, {listing(folderA, "/p", false, 0)}, signals);
    ASSERT_EQ(output.links.size(), 1u);
    EXPECT_EQ(output.links[0], (DirectoryLink{folderA, NodeID::none(), 0, NodeFlags::unreadable}));
    ASSERT_EQ(output.inaccessible.size(), 1u);
    EXPECT_EQ(output.inaccessible[0].path, "/p");
    EXPECT_EQ(output.inaccessible[0].reason, InaccessibleItem::Reason::permissionDenied());
    ASSERT_EQ(output.reports.size(), 1u);
    EXPECT_EQ(output.reports[0].directoryCount, 0);
}

// The hook cancels as the first listing ends. That listing still counts and gives its report,
// while the other two jobs give none.
TEST(UpdateWorker, CancellingAfterOneListingDropsTheRestOfTheRound) {
    FakeDirectoryReader disk;
    disk.addFolder("/p", {});
    disk.addFolder("/q", {});
    disk.addFolder("/r", {});
    UpdateSignals signals;
    const UpdateOutput output =
        runWorker(disk,
                  {listing(folderA, "/p", false, 0), listing(folderB, "/q", false, 1),
                   listing(folderB, "/r", false, 2)},
                  signals, test::ListingHooks::stopAsListingEnds(1, [&signals] { signals.cancel(); }));
    EXPECT_TRUE(signals.cancelled());
    EXPECT_EQ(output.reports.size(), 1u);
    EXPECT_EQ(signals.foldersListed.load(), 1);
}

} // namespace
} // namespace kelvarin
