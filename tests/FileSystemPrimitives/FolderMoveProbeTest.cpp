#include "FileSystemPrimitives/FolderMoveProbe.h"

#include "FileSystemPrimitives/FolderMoveWithoutReplacing.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "tests/Support/ChosenLinkFaults.h"
#include "tests/Support/RefusedRenameFlags.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kelvarin {
namespace {
// Its own names: a unity build joins this file with other tests of the folder.
namespace folderprobe {

namespace fs = std::filesystem;
using Kind = test::LinkStep::Kind;

// A home whose Trash holds an item of the user's, and a folder and a file to clean.
struct Home {
    test::TempTree tree;
    TrashEnvironment environment{tree.path("data"), {"/"}, ::getuid()};

    explicit Home(bool withTrash = true) {
        tree.text("work/project/src/main.c", "int main;");
        tree.text("work/notes.txt", "notes");
        if (!withTrash)
            return;
        tree.text("data/Trash/files/kept/inside.txt", "kept");
        tree.text("data/Trash/info/kept.trashinfo", SystemTrash::trashInfoText("/somewhere/kept", 0));
        for (const char* folder : {"data/Trash", "data/Trash/files", "data/Trash/info"})
            ::chmod(tree.path(folder).c_str(), 0700);
    }

    // Every name in the Trash, folders included.
    std::vector<std::string> trashNames() const {
        std::vector<std::string> names;
        if (!fs::exists(tree.path("data/Trash")))
            return names;
        for (const auto& entry : fs::recursive_directory_iterator(tree.path("data/Trash")))
            names.push_back(fs::relative(entry.path(), tree.path("data/Trash")).string());
        std::ranges::sort(names);
        return names;
    }
};

// A mkdir in the Trash's files/ refused as a disk refuses it: EACCES, ENOSPC and the like.
test::ChosenLinkFaults::Choose refusingFolders(int error) {
    return [error](const test::LinkStep& step) {
        return step.kind == Kind::mkdir && step.from == ".kelvarin-probe"
                   ? test::LinkFault{.action = test::LinkFault::Action::fail, .error = error}
                   : test::LinkFault{};
    };
}

} // namespace folderprobe
} // namespace

using namespace folderprobe;

// A folder cannot move only where its placeholder cannot be made and the disk refuses exclusive
// renames; the Trash is left as it was in every case.
TEST(FolderMoveProbe, AFolderCannotMoveOnlyWhereNeitherItsPlaceholderNorAnExclusiveRenameCanBeHad) {
    struct Case {
        const char* name;
        bool renameFlagsRefused;
        int mkdirError; // 0: a folder can be made
        FolderMoveVerdict verdict;
    };
    const Case cases[] = {
        {"exclusive renames and folders made", false, 0, FolderMoveVerdict::moves},
        {"rename flags refused, folders made", true, 0, FolderMoveVerdict::moves},
        {"exclusive renames, no folder can be made", false, EACCES, FolderMoveVerdict::moves},
        {"rename flags refused and no folder can be made", true, EACCES, FolderMoveVerdict::cannotMove},
        {"rename flags refused and the disk is full", true, ENOSPC, FolderMoveVerdict::cannotMove},
        {"rename flags refused and the disk takes no writes", true, EROFS, FolderMoveVerdict::unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        const auto before = home.trashNames();
        const auto refusal = c.renameFlagsRefused ? std::make_unique<test::RefusedRenameFlags>() : nullptr;
        const test::ChosenLinkFaults faults(c.mkdirError
                                                ? refusingFolders(c.mkdirError)
                                                : [](const test::LinkStep&) { return test::LinkFault{}; });
        EXPECT_EQ(probeFolderMove(home.tree.path("work/project"), home.environment), c.verdict);
        EXPECT_EQ(home.trashNames(), before);
        EXPECT_TRUE(std::ranges::any_of(faults.steps(), [](const test::LinkStep& step) {
            return step.kind == Kind::mkdir;
        })) << "the disk was not asked";
    }
}

// What a probe stopped halfway left, an empty folder or file of the program's own under its names,
// goes at the next probe; anything else under those names is not the program's and stays.
TEST(FolderMoveProbe, WhatAProbeStoppedHalfwayLeftGoesAndNothingElse) {
    Home home;
    const fs::path files = home.tree.path("data/Trash/files");
    const auto before = home.trashNames();
    ASSERT_EQ(::mkdir((files / ".kelvarin-probe").c_str(), placeholderMode), 0);
    ::chmod((files / ".kelvarin-probe").c_str(), placeholderMode);
    for (const char* name : {".kelvarin-probe-file", ".kelvarin-probe-file-moved"}) {
        home.tree.text(fs::relative(files / name, home.tree.root()).string(), "");
        ::chmod((files / name).c_str(), 0600);
    }
    EXPECT_EQ(probeFolderMove(home.tree.path("work/project"), home.environment), FolderMoveVerdict::moves);
    EXPECT_EQ(home.trashNames(), before);

    // A folder of someone's own under the name, and a file with something in it.
    home.tree.text("data/Trash/files/.kelvarin-probe/notes.txt", "mine");
    ::chmod((files / ".kelvarin-probe").c_str(), placeholderMode);
    home.tree.text("data/Trash/files/.kelvarin-probe-file", "mine too");
    ::chmod((files / ".kelvarin-probe-file").c_str(), 0600);
    const auto theirs = home.trashNames();
    EXPECT_EQ(probeFolderMove(home.tree.path("work/project"), home.environment), FolderMoveVerdict::unknown);
    EXPECT_EQ(home.trashNames(), theirs);
}

// Without a Trash there is nothing to ask, and none is made for the asking.
TEST(FolderMoveProbe, WithoutATrashNothingIsMadeAndNothingIsSaid) {
    Home home(false);
    const test::RefusedRenameFlags refusal;
    const test::ChosenLinkFaults faults(refusingFolders(EACCES));
    EXPECT_EQ(probeFolderMove(home.tree.path("work/project"), home.environment), FolderMoveVerdict::unknown);
    EXPECT_FALSE(fs::exists(home.tree.path("data")));
}

// A disk is asked once for all its folders until the verdicts are forgotten; a file needs no asking.
TEST(FolderMoveProbe, EachDiskIsAskedOnceUntilForgotten) {
    Home home;
    home.tree.text("work/other/readme", "readme");
    FolderMoveProbe probe(home.environment);
    const test::RefusedRenameFlags refusal;
    const auto mkdirs = [](const test::ChosenLinkFaults& faults) {
        return std::ranges::count_if(faults.steps(),
                                     [](const test::LinkStep& step) { return step.kind == Kind::mkdir; });
    };
    {
        const test::ChosenLinkFaults faults(refusingFolders(EACCES));
        EXPECT_EQ(probe.verdict(home.tree.path("work/notes.txt")), FolderMoveVerdict::moves);
        EXPECT_EQ(mkdirs(faults), 0) << "a file needs no placeholder";
        EXPECT_EQ(probe.verdict(home.tree.path("work/project")), FolderMoveVerdict::cannotMove);
        EXPECT_EQ(probe.verdict(home.tree.path("work/other")), FolderMoveVerdict::cannotMove);
        EXPECT_EQ(mkdirs(faults), 1);
    }
    const test::ChosenLinkFaults faults([](const test::LinkStep&) { return test::LinkFault{}; });
    EXPECT_EQ(probe.verdict(home.tree.path("work/project")), FolderMoveVerdict::cannotMove);
    probe.forget();
    EXPECT_EQ(probe.verdict(home.tree.path("work/project")), FolderMoveVerdict::moves);
    EXPECT_EQ(mkdirs(faults), 1);
}

// A disk said to take exclusive renames by its kind does take them, so skipping its look never
// hides a folder that cannot move; a kind not known for it is asked.
TEST(FolderMoveProbe, ADiskSaidToTakeExclusiveRenamesByItsKindTakesThem) {
    Home home;
    if (takesExclusiveRenamesByKind(home.tree.path("work/project"))) {
        ASSERT_EQ(::renameat2(AT_FDCWD, home.tree.path("work/project").c_str(), AT_FDCWD,
                              home.tree.path("work/notes.txt").c_str(), RENAME_NOREPLACE),
                  -1);
        EXPECT_EQ(errno, EEXIST) << "the disk refused the exclusive rename itself";
        EXPECT_EQ(::renameat2(AT_FDCWD, home.tree.path("work/project").c_str(), AT_FDCWD,
                              home.tree.path("work/moved").c_str(), RENAME_NOREPLACE),
                  0)
            << std::strerror(errno);
    }
    EXPECT_FALSE(takesExclusiveRenamesByKind("/proc/self"));
    EXPECT_FALSE(takesExclusiveRenamesByKind(home.tree.path("work/not there")));
}

} // namespace kelvarin
