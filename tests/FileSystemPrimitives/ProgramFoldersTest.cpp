/*
 * Checks how the program's folders are found from the environment and how folders under the former
 * name are moved to the present one. Each test builds its own temporary tree, runs the move on it
 * and then reads the files back, so both the reported result and what is left on disk are
 * compared. A move must never cost data: when both folders exist, the history is locked or the
 * rename is refused, the former folder stays as it was.
 */
#include "FileSystemPrimitives/ProgramFolders.h"

#include "CrashReports/CrashRecorder.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "Persistence/HistoryStore.h"
#include "tests/Support/RefusedRenameFlags.h"
#include "tests/Support/ScopedVariable.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;
using ProgramFolders::Move;

// A file that cannot be opened gives "", because the stream iterator is then at its end from the
// start. The tables use this to mean absent, so the files they write must not be empty.
std::string fileText(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ProgramFolders, AFormerFolderMovesOnceAndNeverOverAnotherOrThroughALink) {
    struct Case {
        const char* name;
        bool former = false, current = false, formerIsLink = false;
        Move move;
        // What base/kelvarin and base/Bralvik hold afterwards ("" when absent).
        const char* afterCurrent;
        const char* afterFormer;
    };
    // The text in each file tells which folder it came from: "old" under the new name proves a
    // move, and "new" beside "old" proves that neither was replaced.
    const Case cases[] = {
        {.name = "only the former",
         .former = true,
         .move = Move::moved,
         .afterCurrent = "old",
         .afterFormer = ""},
        {.name = "both",
         .former = true,
         .current = true,
         .move = Move::bothKept,
         .afterCurrent = "new",
         .afterFormer = "old"},
        {.name = "only the new",
         .current = true,
         .move = Move::nothingToMove,
         .afterCurrent = "new",
         .afterFormer = ""},
        {.name = "neither", .move = Move::nothingToMove, .afterCurrent = "", .afterFormer = ""},
        {.name = "the former a link",
         .formerIsLink = true,
         .move = Move::nothingToMove,
         .afterCurrent = "",
         .afterFormer = "elsewhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempTree tree;
        if (c.former)
            tree.text("base/Bralvik/history.sqlite", "old");
        if (c.current)
            tree.text("base/kelvarin/history.sqlite", "new");
        if (c.formerIsLink) {
            // The link's target is relative to base, so "../elsewhere" leads to the folder beside
            // it. Reading "elsewhere" through the former name afterwards shows that the link is
            // still in place.
            tree.text("elsewhere/history.sqlite", "elsewhere");
            tree.symlink("../elsewhere", "base/Bralvik");
        }
        // In the row with neither folder nothing above has made base, and the move should meet an
        // empty base there, not a missing one.
        tree.folder("base");
        EXPECT_EQ(ProgramFolders::moveFormerFolder(tree.path("base")), c.move);
        EXPECT_EQ(fileText(tree.path("base/kelvarin/history.sqlite")), c.afterCurrent);
        EXPECT_EQ(fileText(tree.path("base/Bralvik/history.sqlite")), c.afterFormer);
    }
}

// A folder cannot be linked: where exclusive renames are refused it is never moved by a rename that
// could replace what took its new name meanwhile, and stays whole where it is.
TEST(ProgramFolders, AFormerFolderStaysWholeWhereExclusiveRenamesAreRefused) {
    test::TempTree tree;
    tree.text("base/Bralvik/history.sqlite", "old");
    const test::RefusedRenameFlags refusal;
    EXPECT_EQ(ProgramFolders::moveFormerFolder(tree.path("base")), Move::failed);
    // The cause of the failure is handed over in errno, so it is looked at before the file checks
    // below can change it.
    EXPECT_EQ(errno, EINVAL);
    // Without this count the test could pass on a move that failed for another reason and never
    // tried an exclusive rename.
    EXPECT_GT(refusal.refused(), 0);
    EXPECT_EQ(fileText(tree.path("base/Bralvik/history.sqlite")), "old");
    EXPECT_FALSE(fs::exists(tree.path("base/kelvarin")));
}

TEST(ProgramFolders, AFormerFolderWhoseHistoryIsOpenStaysUntilItIsClosed) {
    test::TempTree tree;
    const fs::path lockFile = tree.text("base/Bralvik/history.sqlite.lock", "");
    {
        // A flock belongs to the open file description, not to the process, so this lock also
        // conflicts with a descriptor opened elsewhere in the same process, and no child is
        // needed. The inner scope ends the lock before the second attempt.
        UniqueFd held(::open(lockFile.c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_TRUE(held);
        ASSERT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(ProgramFolders::moveFormerFolder(tree.path("base")), Move::inUse);
        EXPECT_TRUE(fs::exists(lockFile));
        EXPECT_FALSE(fs::exists(tree.path("base/kelvarin")));
    }
    EXPECT_EQ(ProgramFolders::moveFormerFolder(tree.path("base")), Move::moved);
    // The lock file travels with its folder, since the folder is moved as a whole.
    EXPECT_TRUE(fs::exists(tree.path("base/kelvarin/history.sqlite.lock")));
}

TEST(ProgramFolders, EveryFolderOfTheProgramIsNamedKelvarinAndTheFormerOnesMoveThere) {
    test::TempTree tree;
    // The variables cover each way a base is chosen: set to an absolute path (data, runtime),
    // unset (config, cache) and set to a relative path (state). The last two fall back to the
    // usual folders under HOME, such as .config and .local/state. All must be set before the move,
    // which reads them to find the former folders.
    const ScopedVariable home("HOME", tree.path("home").c_str());
    const ScopedVariable config("XDG_CONFIG_HOME", nullptr);
    const ScopedVariable data("XDG_DATA_HOME", tree.path("data").c_str());
    const ScopedVariable state("XDG_STATE_HOME", "relative/state");
    const ScopedVariable cache("XDG_CACHE_HOME", nullptr);
    const ScopedVariable runtime("XDG_RUNTIME_DIR", tree.path("run").c_str());
    for (const char* former :
         {"home/.config/Bralvik/defaults.json", "data/Bralvik/history.sqlite",
          "home/.local/state/Bralvik/crash.record", "home/.cache/Bralvik-tools/x", "run/Bralvik-tools/x"})
        tree.text(former, former);

    ProgramFolders::moveFormerFolders();

    using Base = ProgramFolders::Base;
    EXPECT_EQ(ProgramFolders::folder(Base::config), tree.path("home/.config/kelvarin"));
    EXPECT_EQ(ProgramFolders::folder(Base::data), tree.path("data/kelvarin"));
    EXPECT_EQ(ProgramFolders::folder(Base::state), tree.path("home/.local/state/kelvarin"));
    EXPECT_EQ(ProgramFolders::folder(Base::runtime, "-tools"), tree.path("run/kelvarin-tools"));
    // The history and the crash records must resolve to the same folders the move fills, or the
    // program would start with an empty history beside the moved one.
    EXPECT_EQ(*HistoryStore::defaultPath(), tree.path("data/kelvarin/history.sqlite"));
    EXPECT_EQ(CrashRecorder::standardFolder(), tree.path("home/.local/state/kelvarin"));
    for (const char* moved : {"home/.config/kelvarin/defaults.json", "data/kelvarin/history.sqlite",
                              "home/.local/state/kelvarin/crash.record", "home/.cache/kelvarin-tools/x",
                              "run/kelvarin-tools/x"}) {
        SCOPED_TRACE(moved);
        EXPECT_TRUE(fs::exists(tree.path(moved)));
    }
    for (const char* gone : {"home/.config/Bralvik", "data/Bralvik", "home/.local/state/Bralvik",
                             "home/.cache/Bralvik-tools", "run/Bralvik-tools"})
        EXPECT_FALSE(fs::exists(tree.path(gone))) << gone;

    // The runtime folder has no fallback under HOME, so a relative value gives an empty path,
    // which callers have to check for.
    const ScopedVariable noRuntime("XDG_RUNTIME_DIR", "relative/run");
    EXPECT_TRUE(ProgramFolders::folder(Base::runtime).empty());
}

} // namespace
} // namespace kelvarin
