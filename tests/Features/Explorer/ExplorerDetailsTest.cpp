/*
 * Checks what the Explorer's details give for a selection: a folder's largest items with their
 * kinds and categories, the cloud state, whether a preview is offered, and the facts read from
 * disk. The item tests build small scan trees in memory and find their nodes by path, so sizes and
 * flags are fully set by the test. The facts test reads real files in a temporary folder instead.
 */
#include "Features/Explorer/ExplorerDetails.h"

#include "Rules/Classification.h"
#include "tests/Rules/RulesTreeFixture.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using test::RulesTreeFixture;
using Item = ExplorerDetails::Item;
using Cloud = ExplorerDetails::Cloud;
using Case = ExplorerItemStatus::Case;

// Keeps the order of the items, so comparing the names checks both which items were picked and how
// they were sorted.
std::vector<std::string> namesOf(const std::vector<Item>& items) {
    std::vector<std::string> names;
    for (const Item& item : items)
        names.push_back(item.name);
    return names;
}

TEST(ExplorerDetails, KeepsTheSixLargestInOnePass) {
    const ScanTree few = RulesTreeFixture("/r").file("d/a", 5).file("d/b", 9).file("d/c", 5).build();
    const Classification none;
    EXPECT_EQ(namesOf(ExplorerDetails::largestItems(RulesTreeFixture::find(few, "d"), few, none)),
              (std::vector<std::string>{"b", "a", "c"})); // equal sizes keep tree order

    // Eight files compete for six places. "big" with 11 bytes comes first, and of the seven files
    // with 10 bytes the last two in tree order, "s6" and "tie", drop out.
    RulesTreeFixture fixture("/r");
    for (const char* name : {"s1", "s2", "s3", "s4", "s5", "s6"})
        fixture.file(std::string("d/") + name, 10);
    fixture.file("d/tie", 10).file("d/big", 11);
    const ScanTree tree = fixture.build();
    EXPECT_EQ(namesOf(ExplorerDetails::largestItems(RulesTreeFixture::find(tree, "d"), tree, none)),
              (std::vector<std::string>{"big", "s1", "s2", "s3", "s4", "s5"}));
}

TEST(ExplorerDetails, NamesKindsAndCategories) {
    // The sizes 5, 4, 3 and 2 fix the first four positions: the small files, "locked", "song.mp3"
    // and "sub". "hollow" and "usb" both count 0 and follow in tree order, so the checks below can
    // go by index.
    const ScanTree tree = RulesTreeFixture("/r")
                              .file("d/locked/x", 4)
                              .folder("d/locked", 0, NodeFlags::unreadable)
                              .folder("d/hollow")
                              .folder("d/usb", 0, NodeFlags::mountPoint)
                              .file("d/song.mp3", 3)
                              .file("d/sub/x", 2)
                              .aggregate("d", 5)
                              .build();
    const NodeID d = RulesTreeFixture::find(tree, "d");
    Classification classification;
    classification.categories[RulesTreeFixture::find(tree, "d/song.mp3")] = DataCategory::media;
    const auto items = ExplorerDetails::largestItems(d, tree, classification);
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].kind, Item::Kind::smallFiles);
    // Small files are counted together and have no name of their own, so callers must tell this
    // item by its kind.
    EXPECT_EQ(items[0].name, "");
    // The unreadable flag wins over the content: "locked" has a child of 4 bytes and is still not
    // reported as a plain folder.
    EXPECT_EQ(items[1].kind, Item::Kind::unreadable);
    EXPECT_EQ(items[1].name, "locked");
    EXPECT_EQ(items[2].category, DataCategory::media);
    EXPECT_EQ(items[3].kind, Item::Kind::folder);
    EXPECT_EQ(items[4].kind, Item::Kind::empty);
    EXPECT_EQ(items[4].category, std::nullopt); // neither it nor the folder has one
    // Another disk mounted on a folder counts for nothing in this scan, and is not an empty folder.
    EXPECT_EQ(items[5].name, "usb");
    EXPECT_EQ(items[5].kind, Item::Kind::mountedDisk);
    // "hollow" at index 4 has no category of its own, so it takes the one of the folder being
    // shown as soon as that folder has one.
    classification.categories[d] = DataCategory::documents;
    EXPECT_EQ(ExplorerDetails::largestItems(d, tree, classification)[4].category, DataCategory::documents);
}

TEST(ExplorerDetails, CloudAndPreview) {
    const auto available = ExplorerItemStatus::of(Case::available);
    const NodeFlags dataless = NodeFlags::dataless;
    // The dataless flag is enough by itself, even though the status says the item is available.
    EXPECT_EQ(ExplorerDetails::shownCloud(dataless, std::nullopt, available), Cloud::notDownloaded);
    EXPECT_EQ(ExplorerDetails::shownCloud({}, std::nullopt, available), Cloud::local);
    EXPECT_EQ(ExplorerDetails::shownCloud({}, std::nullopt, ExplorerItemStatus::of(Case::cloud)),
              Cloud::synced);
    // The refusals below each change one input of this accepted call, so a failure points at the
    // condition that was lost.
    EXPECT_TRUE(ExplorerDetails::canPreview(ExplorerRow::Kind::file, {}, Cloud::local, available));
    EXPECT_TRUE(ExplorerDetails::canPreview(ExplorerRow::Kind::listedFile, {}, Cloud::local, available));
    for (const auto kind :
         {ExplorerRow::Kind::package, ExplorerRow::Kind::smallFiles, ExplorerRow::Kind::unreadable})
        EXPECT_FALSE(ExplorerDetails::canPreview(kind, {}, Cloud::local, available));
    // The flag blocks the preview even when the cloud state passed in says local.
    EXPECT_FALSE(ExplorerDetails::canPreview(ExplorerRow::Kind::file, dataless, Cloud::local, available));
    EXPECT_FALSE(ExplorerDetails::canPreview(ExplorerRow::Kind::file, {}, Cloud::synced, available));
    EXPECT_FALSE(ExplorerDetails::canPreview(ExplorerRow::Kind::file, {}, Cloud::local,
                                             ExplorerItemStatus::of(Case::cloud)));
}

TEST(ExplorerFacts, AFileHasItsAccessTimeAndAFolderNone) {
    test::TempTree disk;
    disk.file("f", 10);
    const ExplorerFacts file = ExplorerFacts::read(disk.path("f").string());
    EXPECT_EQ(file.cloud, std::nullopt);
    // A mount that keeps no access times gives none; the temporary folder's usually keeps them.
    if (file.lastOpened) {
        // A time left at the epoch would mean that no real access time was read.
        EXPECT_GT(file.lastOpened->time_since_epoch().count(), 0);
    }
    // A folder that exists and a path that does not both give default facts, so the facts alone
    // cannot tell a caller whether the item is still there.
    EXPECT_EQ(ExplorerFacts::read(disk.root().string()), ExplorerFacts{});
    EXPECT_EQ(ExplorerFacts::read(disk.path("missing").string()), ExplorerFacts{});
}

} // namespace
} // namespace kelvarin
