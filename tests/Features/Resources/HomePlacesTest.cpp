#include "Features/Resources/HomePlaces.h"

#include "tests/Support/DeadMountChild.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

// The places Large Files and the Explorer's policy read from the running user's environment, with a
// FUSE mount that never answers in the home or beside it: the Trash folders are found on every
// other disk, none is looked for in the mount, and a hang ends the child (128 + SIGALRM).
TEST(HomePlaces, TheRunningUsersPlacesAreReadBesideAMountThatNeverAnswers) {
    for (const auto place : {test::DeadMountPlace::inTheHome, test::DeadMountPlace::outsideTheHome}) {
        SCOPED_TRACE(test::placeName(place));
        test::TempTree tree;
        const std::string root = fs::canonical(tree.root()).string();
        const std::string home = root + "/home/user";
        tree.folder("home/user/.local/share/Trash/files", 0700);
        const std::string dead = test::deadMountPoint(root, place);
        fs::create_directories(dead);

        const int status = test::runWithDeadFuseAt(dead, [&] {
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
            const HomePlaces places = HomePlaces::current(home);
            if (places.homeTrash != std::vector<std::string>{".local/share/Trash"})
                return 10;
            if (std::ranges::find(places.trashFolders, home + "/.local/share/Trash") ==
                places.trashFolders.end())
                return 11;
            const bool intoTheMount =
                std::ranges::any_of(places.trashFolders, [&](const std::string& folder) {
                    return folder.starts_with(dead + "/");
                });
            return intoTheMount ? 12 : 0;
        });
        if (status == test::cannotMount)
            GTEST_SKIP() << test::cannotMountReason;
        EXPECT_EQ(status, 0) << "128 + " << SIGALRM
                             << ": the child waited on the mount until its time ran out";
    }
}

} // namespace
} // namespace kelvarin
