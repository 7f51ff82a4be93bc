#include "FileSystemPrimitives/FolderMoveProbe.h"

#include "FileSystemPrimitives/FolderMoveWithoutReplacing.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "tests/Support/ChosenLinkFaults.h"
#include "tests/Support/PassThroughFuse.h"
#include "tests/Support/RefusedRenameFlags.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace kelvarin {
namespace {
// Its own names: a unity build joins this file with other tests of the folder.
namespace folderprobe {

namespace fs = std::filesystem;
using Kind = test::LinkStep::Kind;

// A home whose Trash holds an item of the user's, and a folder and a file to clean; below `parent`
// when given, on the disk mounted at `mountPoint`.
struct Home {
    test::TempTree tree;
    TrashEnvironment environment;

    explicit Home(bool withTrash = true) : Home(test::temporaryFolder(), "/", withTrash) {}
    Home(const fs::path& parent, const fs::path& mountPoint, bool withTrash = true)
        : tree(parent), environment{tree.path("data"), {"/", mountPoint}, ::getuid()} {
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
    std::vector<std::string> trashNames() const { return namesIn(tree.path("data/Trash")); }
    // The probes' notes still kept.
    std::vector<std::string> notes() const { return namesIn(lookNotesFolder(environment)); }

    static std::vector<std::string> namesIn(const fs::path& folder) {
        std::vector<std::string> names;
        if (!fs::exists(folder))
            return names;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            names.push_back(fs::relative(entry.path(), folder).string());
        std::ranges::sort(names);
        return names;
    }
};

bool isLook(const test::LinkStep& step) {
    return step.kind == Kind::mkdir && step.from.starts_with(".kelvarin-look-");
}

// A probe's mkdir in the Trash's files/ refused as a disk refuses it: ENOSYS where it makes no
// folders, ENOSPC where it is full and the like.
test::ChosenLinkFaults::Choose refusingFolders(int error) {
    return [error](const test::LinkStep& step) {
        return isLook(step) ? test::LinkFault{.action = test::LinkFault::Action::fail, .error = error}
                            : test::LinkFault{};
    };
}

std::size_t looks(const test::ChosenLinkFaults& faults) {
    return static_cast<std::size_t>(std::ranges::count_if(faults.steps(), isLook));
}

} // namespace folderprobe
} // namespace

using namespace folderprobe;

// A folder cannot move only where the disk refuses its placeholder and exclusive renames; where
// the placeholder cannot be made for a reason the move reports in its own words (a full disk, a
// Trash the user may not write into) the probe knows nothing. The Trash is left as it was in every
// case.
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
        {"exclusive renames, no folder can be made", false, ENOSYS, FolderMoveVerdict::moves},
        {"rename flags refused and no folder can be made", true, ENOSYS, FolderMoveVerdict::cannotMove},
        {"rename flags refused and the disk is full", true, ENOSPC, FolderMoveVerdict::unknown},
        {"rename flags refused and the quota is used up", true, EDQUOT, FolderMoveVerdict::unknown},
        {"rename flags refused and no right to write there", true, EACCES, FolderMoveVerdict::unknown},
        {"rename flags refused and not permitted there", true, EPERM, FolderMoveVerdict::unknown},
        {"rename flags refused and the folder holds all it can", true, EMLINK, FolderMoveVerdict::unknown},
        {"rename flags refused and the disk fails", true, EIO, FolderMoveVerdict::unknown},
        {"rename flags refused and the disk takes no writes", true, EROFS, FolderMoveVerdict::unknown},
        {"rename flags refused and the folder was removed on the server", true, ESTALE,
         FolderMoveVerdict::unknown},
        {"rename flags refused and the disk's server is gone", true, ENOTCONN, FolderMoveVerdict::unknown},
        {"rename flags refused and the name is too long for the disk", true, ENAMETOOLONG,
         FolderMoveVerdict::unknown},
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
        EXPECT_EQ(home.notes(), std::vector<std::string>{});
        EXPECT_EQ(looks(faults), 1u) << "the disk was not asked";
    }
}

namespace {
namespace folderprobe {

// A probe killed before or after any of its calls, where folders are made and where only files are,
// in homes that `makeHome` makes: nothing it left stands in the next probe's way, and what it left
// goes then, found by its note.
void everyStopIsNoHindrance(const std::function<std::unique_ptr<Home>()>& makeHome) {
    struct Case {
        const char* name;
        bool renameFlagsRefused;
        int mkdirError;
    };
    const Case cases[] = {
        {"folders made", false, 0},
        {"no folder made", false, ENOSYS},
        {"no folder made, rename flags refused", true, ENOSYS},
    };
    for (const Case& c : cases) {
        const auto probe = [&](Home& home, const test::ChosenLinkFaults::Choose& kill) {
            const auto refusal =
                c.renameFlagsRefused ? std::make_unique<test::RefusedRenameFlags>() : nullptr;
            const test::ChosenLinkFaults faults([&](const test::LinkStep& step) {
                const auto fault = kill(step);
                return fault.action != test::LinkFault::Action::proceed || !c.mkdirError
                           ? fault
                           : refusingFolders(c.mkdirError)(step);
            });
            const FolderMoveVerdict verdict =
                probeFolderMove(home.tree.path("work/project"), home.environment);
            return std::make_pair(verdict, static_cast<int>(faults.steps().size()));
        };
        const auto none = [](const test::LinkStep&) { return test::LinkFault{}; };
        // What the disk answers a probe left alone.
        int calls = 0;
        FolderMoveVerdict verdict = FolderMoveVerdict::unknown;
        {
            const auto home = makeHome();
            std::tie(verdict, calls) = probe(*home, none);
        }
        EXPECT_NE(verdict, FolderMoveVerdict::unknown) << c.name;
        ASSERT_GT(calls, 0);
        for (int call = 1; call <= calls; ++call) {
            for (const auto action :
                 {test::LinkFault::Action::killBefore, test::LinkFault::Action::killAfter}) {
                SCOPED_TRACE(std::string(c.name) + ", killed " +
                             (action == test::LinkFault::Action::killBefore ? "before" : "after") + " call " +
                             std::to_string(call));
                const auto home = makeHome();
                const auto before = home->trashNames();
                const int status = test::runInChild([] { return 0; },
                                                    [&] {
                                                        probe(*home, [&](const test::LinkStep& step) {
                                                            return step.number == call
                                                                       ? test::LinkFault{.action = action}
                                                                       : test::LinkFault{};
                                                        });
                                                        return 0;
                                                    });
                EXPECT_EQ(status, 128 + SIGKILL) << "the kill was not reached";
                EXPECT_EQ(probe(*home, none).first, verdict);
                EXPECT_EQ(home->trashNames(), before);
                EXPECT_EQ(home->notes(), std::vector<std::string>{});
            }
        }
    }
}

} // namespace folderprobe
} // namespace

TEST(FolderMoveProbe, AProbeStoppedAtAnyCallIsNoHindranceAndWhatItLeftGoesNext) {
    everyStopIsNoHindrance([] { return std::make_unique<Home>(); });
}

// The same on a FUSE disk that drops the sticky bit of every folder made there, as bindfs does.
TEST(FolderMoveProbeOnFuse, AProbeStoppedAtAnyCallIsNoHindranceAndWhatItLeftGoesNext) {
    test::TempTree tree;
    const fs::path backing = tree.folder("backing");
    const fs::path mount = tree.folder("mount");
    const int status = test::runOnPassThroughFuse(
        backing, mount,
        [&] {
            everyStopIsNoHindrance([&] { return std::make_unique<Home>(mount, mount); });
            return ::testing::Test::HasFailure() ? 1 : 0;
        },
        test::PassThroughFuse::aDay, test::PassThroughFuse::SpecialModeBits::dropped);
    if (status == test::cannotMount)
        GTEST_SKIP() << "no FUSE disk can be mounted here: " << test::passThroughFuseUnavailable()
                     << " (or no mount namespace)";
    EXPECT_EQ(status, 0);
}

// Only what a note names is a probe's: a folder of a probe's look that no note names, an empty
// folder and files under the names an earlier version used, and a noted folder someone has put
// something into all stay, and none of them stops a probe; that folder's note stays with it.
TEST(FolderMoveProbe, NothingANoteDoesNotNameIsTakenForAProbesLeftovers) {
    Home home;
    const fs::path files = home.tree.path("data/Trash/files");
    home.tree.folder("data/Trash/files/.kelvarin-look-00000000-0000-4000-8000-000000000000", 0700);
    home.tree.folder("data/Trash/files/.kelvarin-probe", 0700);
    ASSERT_EQ(::chmod((files / ".kelvarin-probe").c_str(), 01700), 0);
    for (const char* name : {".kelvarin-probe-file", ".kelvarin-probe-file-moved"}) {
        home.tree.text(fs::relative(files / name, home.tree.root()).string(), "");
        ::chmod((files / name).c_str(), 0600);
    }
    // A note of a probe whose folder another program has since put a file into.
    const std::string noted = ".kelvarin-look-11111111-1111-4111-8111-111111111111";
    home.tree.text(fs::relative(lookNotesFolder(home.environment) / noted, home.tree.root()).string(),
                   files.string());
    ::chmod(lookNotesFolder(home.environment).parent_path().c_str(), 0700);
    ::chmod(lookNotesFolder(home.environment).c_str(), 0700);
    home.tree.text("data/Trash/files/" + noted + "/theirs.txt", "theirs");
    // A note a stop left before its text was written: its probe made nothing, and it goes.
    home.tree.text(
        fs::relative(lookNotesFolder(home.environment) / ".kelvarin-look-2", home.tree.root()).string(), "");
    const auto before = home.trashNames();

    EXPECT_EQ(probeFolderMove(home.tree.path("work/project"), home.environment), FolderMoveVerdict::moves);
    EXPECT_EQ(home.trashNames(), before);
    EXPECT_EQ(home.notes(), std::vector<std::string>{noted});
}

// Where the note cannot be written nothing is made in the Trash, and nothing is said: the program's
// folder of the data home is a file, a link, or another user may write into it.
TEST(FolderMoveProbe, WithoutItsNoteAProbeMakesNothing) {
    struct Case {
        const char* name;
        std::function<void(test::TempTree&)> make;
    };
    const Case cases[] = {
        {"a file", [](test::TempTree& tree) { tree.text("data/kelvarin", ""); }},
        {"a link",
         [](test::TempTree& tree) {
             tree.folder("elsewhere", 0700);
             tree.symlink("../elsewhere", "data/kelvarin");
         }},
        {"open to others",
         [](test::TempTree& tree) {
             tree.folder("data/kelvarin", 0777);
             ::chmod(tree.path("data/kelvarin").c_str(), 0777);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Home home;
        c.make(home.tree);
        const auto before = home.trashNames();
        const test::ChosenLinkFaults faults([](const test::LinkStep&) { return test::LinkFault{}; });
        EXPECT_EQ(probeFolderMove(home.tree.path("work/project"), home.environment),
                  FolderMoveVerdict::unknown);
        EXPECT_EQ(looks(faults), 0u);
        EXPECT_EQ(home.trashNames(), before);
    }
}

// Without a Trash there is nothing to ask, and none is made for the asking.
TEST(FolderMoveProbe, WithoutATrashNothingIsMadeAndNothingIsSaid) {
    Home home(false);
    const test::RefusedRenameFlags refusal;
    const test::ChosenLinkFaults faults(refusingFolders(ENOSYS));
    EXPECT_EQ(probeFolderMove(home.tree.path("work/project"), home.environment), FolderMoveVerdict::unknown);
    EXPECT_FALSE(fs::exists(home.tree.path("data")));
}

// A disk is asked once for all its folders until the verdicts are forgotten; a file needs no asking.
TEST(FolderMoveProbe, EachDiskIsAskedOnceUntilForgotten) {
    Home home;
    home.tree.text("work/other/readme", "readme");
    FolderMoveProbe probe(home.environment);
    const test::RefusedRenameFlags refusal;
    {
        const test::ChosenLinkFaults faults(refusingFolders(ENOSYS));
        EXPECT_EQ(probe.verdict(home.tree.path("work/notes.txt")), FolderMoveVerdict::moves);
        EXPECT_EQ(looks(faults), 0u) << "a file needs no placeholder";
        EXPECT_EQ(probe.verdict(home.tree.path("work/project")), FolderMoveVerdict::cannotMove);
        EXPECT_EQ(probe.verdict(home.tree.path("work/other")), FolderMoveVerdict::cannotMove);
        EXPECT_EQ(looks(faults), 1u);
    }
    const test::ChosenLinkFaults faults([](const test::LinkStep&) { return test::LinkFault{}; });
    EXPECT_EQ(probe.verdict(home.tree.path("work/project")), FolderMoveVerdict::cannotMove);
    probe.forget();
    EXPECT_EQ(probe.verdict(home.tree.path("work/project")), FolderMoveVerdict::moves);
    EXPECT_EQ(looks(faults), 1u);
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
