#include "Cleanup/ReviewPruner.h"

#include "Cleanup/VolumeIdentity.h"
#include "tests/Cleanup/ReviewItemFixture.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

ReviewItem itemOn(const std::string& volume, const std::string& path) {
    ReviewItem item = test::itemAt(path, 1);
    item.fileIdentity.volumeUUID = volume;
    return item;
}

TEST(ReviewPruner, OnlyMissingItemsOnMountedVolumesAreGone) {
    test::TempTree disk;
    const auto present = disk.file("present.txt", 3).string();
    const auto volume = VolumeIdentity::uuidOfPath(present);
    ASSERT_TRUE(volume.has_value());
    EXPECT_TRUE(ReviewPruner::mountedVolumeUUIDs().contains(*volume));

    const std::vector<ReviewItem> items{
        itemOn(*volume, present),
        itemOn(*volume, disk.path("deleted").string()),
        itemOn("UNMOUNTED", disk.path("deleted-too").string()),
        itemOn(*volume, present + "/"), // tested without the trailing "/"
        itemOn(*volume, disk.path("deleted-last").string()),
    };
    ReviewPruner pruner;
    pruner.mountedVolumes = [&] { return std::set<std::string>{*volume}; };
    const auto result = pruner.prune(items);
    EXPECT_EQ(result.kept, (std::vector<ReviewItem>{items[0], items[2], items[3]}));
    EXPECT_EQ(result.gone, (std::vector<ReviewItem>{items[1], items[4]}));

    pruner.mountedVolumes = [] { return std::set<std::string>{}; };
    EXPECT_EQ(pruner.prune(items).kept, items);
    EXPECT_EQ(pruner.prune({}), ReviewPruner::Result{});
}

TEST(ReviewPruner, AnItemThatCannotBeExaminedCountsAsPresent) {
    if (!test::canDropPrivileges())
        GTEST_SKIP() << test::needsAnotherUserReason;
    test::TempTree disk;
    disk.folder("locked", 0700);
    const auto inside = disk.file("locked/item", 1).string();
    const auto volume = *VolumeIdentity::uuidOfPath(inside);
    const int status = test::runAsUnprivileged([&] {
        ReviewPruner pruner;
        pruner.mountedVolumes = [&] { return std::set<std::string>{volume}; };
        const auto result = pruner.prune({itemOn(volume, inside), itemOn(volume, inside + "-never-made")});
        // Both are behind a folder we may not search: neither can be told gone.
        return result.kept.size() == 2 && result.gone.empty() ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

} // namespace
} // namespace kelvarin
