/*
 * Sends a file and then a folder into the Trash and back on a FUSE disk, three rounds each, and
 * checks which names exist after every move. The moves go through the mount, while the listings
 * read the backing folder, so they show what is really stored. The callback's result is a status:
 * 0 when all held, 1 after a recorded failure, or the helper's own value when nothing can be
 * mounted.
 */
#include "FileSystemPrimitives/SystemTrash.h"
#include "tests/Support/PassThroughFuse.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

// Dot files are listed too, so a hidden leftover shows up. Directory order is unspecified, hence
// the sort before lists are compared.
std::vector<std::string> namesOnDisk(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

// A file that cannot be opened reads as empty text, so a lost item fails the comparison with its
// contents.
std::string textOf(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

// On a FUSE disk that gives each name of a file its own number and refuses rename flags (libfuse's
// high-level default), a file and a folder go into the Trash and come back through the program, and
// each time lie under one name: no hidden second name, and no empty folder made for a folder's
// move, stays in the Trash or beside the item.
TEST(SystemTrashOnFuse, AFileOrAFolderGoesIntoTheTrashAndBackUnderOneNameEachTime) {
    test::TempTree tree;
    const fs::path backing = tree.folder("backing");
    const fs::path mount = tree.folder("mount");
    const int status = test::runOnPassThroughFuse(backing, mount, [&] {
        const fs::path home = mount / "home";
        fs::create_directories(home / "data/Trash/files");
        fs::create_directories(home / "data/Trash/info");
        ::chmod((home / "data/Trash").c_str(), 0700);
        // The mount is listed as a mount point, and the Trash lies on it together with the items,
        // so the moves stay within one file system.
        const TrashEnvironment environment{home / "data", {"/", mount}, ::getuid()};
        fs::create_directories(home / "folder/project/src");
        std::ofstream(home / "folder/project/src/main.c") << "contents";
        fs::create_directories(home / "file");
        std::ofstream(home / "file/report.txt") << "contents";
        for (const std::string name : {"report.txt", "project"}) {
            // The two items start in separate folders, so once one has left, its folder must list
            // as empty.
            const std::string docs = name == "project" ? "folder" : "file";
            const fs::path item = home / docs / name;
            const fs::path inside = name == "project" ? item / "src/main.c" : item;
            // Repeating the trip catches leftovers: a name still held in the Trash would push the
            // next round to a numbered one such as report.2.txt.
            for (int round = 1; round <= 3; ++round) {
                SCOPED_TRACE(name + ", round " + std::to_string(round));
                const auto moved = SystemTrash::moveToTrash(item, environment);
                if (!moved) {
                    // An ASSERT would return without a value, which this lambda cannot do as it
                    // returns a number. The break ends this item's rounds, and the next item still
                    // runs.
                    ADD_FAILURE() << moved.error().message;
                    break;
                }
                EXPECT_EQ(*moved, home / "data/Trash/files" / name);
                EXPECT_EQ(namesOnDisk(backing / "home" / docs), std::vector<std::string>{});
                EXPECT_EQ(namesOnDisk(backing / "home/data/Trash/files"), std::vector<std::string>{name});
                EXPECT_EQ(namesOnDisk(backing / "home/data/Trash/info"),
                          std::vector<std::string>{name + ".trashinfo"});
                const auto back =
                    SystemTrash::moveOutOfTrash(moved->string(), item.string(), environment, {});
                if (!back) {
                    ADD_FAILURE() << "put back: " << back.error().message;
                    break;
                }
                EXPECT_EQ(namesOnDisk(backing / "home" / docs), std::vector<std::string>{name});
                EXPECT_EQ(namesOnDisk(backing / "home/data/Trash/files"), std::vector<std::string>{});
                EXPECT_EQ(namesOnDisk(backing / "home/data/Trash/info"), std::vector<std::string>{});
                EXPECT_EQ(textOf(inside), "contents");
            }
        }
        // Failures recorded in the callback are turned into the status, which is what the check
        // after it looks at.
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "no FUSE disk can be mounted here: " << test::passThroughFuseUnavailable()
                     << " (or no mount namespace)";
    EXPECT_EQ(status, 0);
}

} // namespace
} // namespace kelvarin
