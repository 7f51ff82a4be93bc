#include "Cleanup/ReviewPruner.h"
#include "Cleanup/TrashReader.h"
#include "Cleanup/VolumeIdentity.h"
#include "StorageEngine/MountTable.h"
#include "tests/Cleanup/ReviewItemFixture.h"
#include "tests/Support/DeadMountChild.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

ReviewItem itemOn(const std::string& volume, const std::string& path) {
    ReviewItem item = test::itemAt(path, 1);
    item.fileIdentity.volumeUUID = volume;
    return item;
}

// What is read at every start and for the Trash page, with a FUSE mount whose server never answers
// (a stale network mount) in the home or beside it: the mounted volumes' identities, the saved
// Review list's check for gone items, and the Trash folders. Each is a child that a hang ends
// (128 + SIGALRM); the mount is never looked into, and everything else is judged as before.
TEST(MountThatNeverAnswers, VolumesReviewListAndTrashFoldersAreReadBesideIt) {
    for (const auto place : {test::DeadMountPlace::inTheHome, test::DeadMountPlace::outsideTheHome}) {
        SCOPED_TRACE(test::placeName(place));
        test::TempTree tree;
        const std::string root = fs::canonical(tree.root()).string();
        const std::string data = root + "/home/user/.local/share";
        const auto present = tree.file("home/user/present.txt", 3).string();
        tree.folder("home/user/.local/share/Trash/files", 0700);
        tree.text("home/user/.local/share/Trash/files/old.txt", "old");
        const std::string dead = test::deadMountPoint(root, place);
        fs::create_directories(dead);
        const auto volume = VolumeIdentity::uuidOfPath(present);
        ASSERT_TRUE(volume.has_value());

        const int status = test::runWithDeadFuseAt(dead, [&] {
            ::setenv("XDG_DATA_HOME", data.c_str(), 1);
            if (!VolumeIdentity::mountedVolumeUUIDs().contains(*volume))
                return 10;
            // Gone from a mounted volume is gone; an item whose folder has since become the mount
            // point cannot be told gone without asking its server, so it stays.
            const std::vector<ReviewItem> items{itemOn(*volume, present),
                                                itemOn(*volume, root + "/home/user/deleted.txt"),
                                                itemOn(*volume, dead + "/reviewed-before.txt")};
            const auto pruned = ReviewPruner{}.prune(items);
            if (pruned.kept != std::vector<ReviewItem>{items[0], items[2]} ||
                pruned.gone != std::vector<ReviewItem>{items[1]})
                return 11;
            const auto folders = TrashReader::mountedVolumes();
            const bool homeTrash = std::ranges::any_of(
                folders, [&](const TrashFolder& folder) { return folder.path == data + "/Trash/files"; });
            const bool intoTheMount = std::ranges::any_of(
                folders, [&](const TrashFolder& folder) { return folder.path.starts_with(dead + "/"); });
            if (!homeTrash || intoTheMount)
                return 12;
            const TrashSnapshot snapshot = TrashReader{}.read({});
            const bool listed = std::ranges::any_of(snapshot.volumes, [&](const TrashVolume& volume) {
                return volume.trashPath == data + "/Trash/files" && volume.entries.size() == 1 &&
                       volume.entries[0].name == "old.txt";
            });
            return listed ? 0 : 13;
        });
        if (status == test::cannotMount)
            GTEST_SKIP() << test::cannotMountReason;
        EXPECT_EQ(status, 0) << "128 + " << SIGALRM
                             << ": the child waited on the mount until its time ran out";
    }
}

// A home that is itself such a mount is named by the mark in the user's Trash there, which only its
// server can give: one that never answers is not waited on past a moment, and while it does not
// answer its disk cannot be told, so it counts as not connected and nothing on it is taken for gone.
TEST(MountThatNeverAnswers, AHomeOnItIsNotWaitedOnAndCountsAsNotConnected) {
    test::TempTree tree;
    const std::string home = fs::canonical(tree.root()).string() + "/home";
    fs::create_directories(home);
    const auto before = VolumeIdentity::mountedVolumeUUIDs();
    const int status = test::runWithDeadFuseAt(home, [&] {
        ::setenv("HOME", home.c_str(), 1);
        const auto mounts = MountTable::current().mounts;
        if (std::ranges::find(mounts, home, &MountTable::Mount::mountPoint) == mounts.end())
            return 10;
        const auto start = std::chrono::steady_clock::now();
        const auto connected = VolumeIdentity::mountedVolumeUUIDs();
        // Asked again at once, it does not wait again.
        const auto again = VolumeIdentity::mountedVolumeUUIDs();
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10))
            return 11;
        return connected == before && again == before ? 0 : 12;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << test::cannotMountReason;
    EXPECT_EQ(status, 0) << "128 + " << SIGALRM << ": the child waited on the mount until its time ran out";
}

} // namespace
} // namespace kelvarin
