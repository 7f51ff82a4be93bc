#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/TrashLocator.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "tests/Support/PassThroughFuse.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

// On a FUSE disk that numbers each name on its own, a file moved into the Trash by a link shows
// another number there than the history recorded before the move. It is still found: at its
// recorded place, else as the one file in the Trash of its volume, size and date; and where two
// files alike lie there, only the recorded place tells which, and without it none is taken.
TEST(TrashLocatorOnFuse, AMovedFileIsFoundByWhatStaysTrueOnTheDisk) {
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
        const FileIdentity identity = (*recorded)->identity;
        const auto moved = SystemTrash::moveToTrash(item, locator.environment);
        if (!moved) {
            ADD_FAILURE() << moved.error().message;
            return 1;
        }
        struct stat there {};
        EXPECT_EQ(::lstat(moved->c_str(), &there), 0);
        EXPECT_NE(there.st_ino, identity.inode) << "the disk kept the number: not the case tested";
        EXPECT_TRUE(TrashLocator::numbersEachName(moved->string()));

        EXPECT_EQ(locator.findInTrash(identity, item.string()), moved->string());
        EXPECT_EQ(locator.findInTrash(identity, item.string(), moved->string()), moved->string());

        // Another file alike in size and date beside it.
        const fs::path alike = mount / "data/Trash/files/other.txt";
        std::ofstream(alike) << "REPORT";
        const timespec times[2] = {there.st_atim, there.st_mtim};
        EXPECT_EQ(::utimensat(AT_FDCWD, alike.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        EXPECT_EQ(locator.findInTrash(identity, item.string()), std::nullopt);
        EXPECT_EQ(locator.findInTrash(identity, item.string(), moved->string()), moved->string());
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "no FUSE disk can be mounted here: " << test::passThroughFuseUnavailable()
                     << " (or no mount namespace)";
    EXPECT_EQ(status, 0);
}

} // namespace
} // namespace kelvarin
