#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/ItemDate.h"
#include "Cleanup/TrashLocator.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "tests/Support/PassThroughFuse.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

// On a FUSE disk that numbers each name on its own, a file moved into the Trash by a link shows
// another number there than the history recorded before the move, and size and date fit any copy
// made with its times kept. A row whose move is not confirmed finds its copy at its recorded place
// while the info there is the one written for it, also beside another file alike; a move known by
// its identity alone finds none, and neither does a row once its copy was renamed there.
TEST(TrashLocatorOnFuse, AMovedFileIsFoundWhereWhatTheProgramWroteTiesIt) {
    test::TempTree tree;
    const fs::path backing = tree.folder("backing");
    const fs::path mount = tree.folder("mount");
    const int status = test::runOnPassThroughFuse(backing, mount, [&] {
        fs::create_directories(mount / "docs");
        fs::create_directories(mount / "data/Trash/files");
        fs::create_directories(mount / "data/Trash/info");
        fs::permissions(mount / "data/Trash", fs::perms::owner_all);
        TrashLocator locator;
        locator.environment = {mount / "data", {"/", mount}, ::getuid()};
        const fs::path item = mount / "docs/report.txt";
        std::ofstream(item) << "report";
        const auto recorded = FileIdentityReader{}.measure(item.string());
        if (!recorded || !*recorded) {
            ADD_FAILURE() << "cannot measure the item";
            return 1;
        }
        HistoryItem row;
        row.originalPath = item.string();
        row.identity = (*recorded)->identity;
        row.createdAt = ItemDate::fromTimePoint(std::chrono::system_clock::now());
        row.updatedAt = row.createdAt;
        const auto moved = SystemTrash::moveToTrash(item, locator.environment);
        if (!moved) {
            ADD_FAILURE() << moved.error().message;
            return 1;
        }
        row.trashPath = moved->string();
        struct stat there {};
        EXPECT_EQ(::lstat(moved->c_str(), &there), 0);
        EXPECT_NE(there.st_ino, row.identity.inode) << "the disk kept the number: not the case tested";
        EXPECT_TRUE(TrashLocator::numbersEachName(moved->string()));

        EXPECT_EQ(locator.findInTrash(row), moved->string());
        EXPECT_EQ(locator.findInTrash(row.identity, item.string(), moved->string()), std::nullopt);

        // Another file alike in size and date beside it, with an info of its own.
        const fs::path alike = mount / "data/Trash/files/other.txt";
        std::ofstream(alike) << "REPORT";
        const timespec times[2] = {there.st_atim, there.st_mtim};
        EXPECT_EQ(::utimensat(AT_FDCWD, alike.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        std::ofstream(mount / "data/Trash/info/other.txt.trashinfo")
            << SystemTrash::trashInfoText((mount / "elsewhere/other.txt").string(), std::time(nullptr));
        EXPECT_EQ(locator.findInTrash(row), moved->string());

        // Renamed inside the Trash, its info left under the recorded name.
        fs::rename(*moved, mount / "data/Trash/files/renamed.txt");
        EXPECT_EQ(locator.findInTrash(row), std::nullopt);
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "no FUSE disk can be mounted here: " << test::passThroughFuseUnavailable()
                     << " (or no mount namespace)";
    EXPECT_EQ(status, 0);
}

} // namespace
} // namespace kelvarin
