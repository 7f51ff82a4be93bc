#include "FileSystemPrimitives/FolderMoveWithoutReplacing.h"

#include "tests/Support/ChosenLinkFaults.h"
#include "tests/Support/MountNamespace.h"
#include "tests/Support/PassThroughFuse.h"
#include "tests/Support/RefusedRenameFlags.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {
namespace {
// Its own names: a unity build joins this file with other tests of the folder.
namespace placeholders {

namespace fs = std::filesystem;
using Action = test::LinkFault::Action;
using Kind = test::LinkStep::Kind;

std::string contents(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every name below `root`, relative to it, folders included, in order.
std::vector<std::string> namesBelow(const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        names.push_back(fs::relative(entry.path(), root).string());
    std::ranges::sort(names);
    return names;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::ranges::sort(names);
    return names;
}

// A folder `from/project` with a file inside, and a file and a folder of someone else's in `to/`.
void makeTree(const fs::path& work) {
    fs::create_directories(work / "from/project/src");
    std::ofstream(work / "from/project/src/main.c") << "int main;";
    fs::create_directories(work / "to/taken-folder");
    std::ofstream(work / "to/taken-file") << "taken";
}

const std::vector<std::string> untouched = {
    "from", "from/project",  "from/project/src", "from/project/src/main.c",
    "to",   "to/taken-file", "to/taken-folder"};
const std::vector<std::string> moved = {
    "from",           "to", "to/project", "to/project/src", "to/project/src/main.c", "to/taken-file",
    "to/taken-folder"};

using Move = std::function<std::expected<void, int>(const fs::path&, const fs::path&)>;

// A folder moves whole and keeps its file number; a name taken by a file or by an empty folder is
// never replaced. Made in `work`, seen through `seen` (the same folder as the disk itself shows it).
void movesAndNeverReplaces(const fs::path& work, const fs::path& seen, const Move& move) {
    makeTree(work);
    struct stat before {};
    ASSERT_EQ(::lstat((work / "from/project").c_str(), &before), 0);
    for (const char* taken : {"to/taken-file", "to/taken-folder"}) {
        SCOPED_TRACE(taken);
        const auto refused = move(work / "from/project", work / taken);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), EEXIST);
        EXPECT_EQ(namesBelow(seen), untouched);
    }
    const auto done = move(work / "from/project", work / "to/project");
    ASSERT_TRUE(done) << std::strerror(done.error());
    EXPECT_EQ(namesBelow(seen), moved);
    EXPECT_EQ(contents(seen / "to/project/src/main.c"), "int main;");
    struct stat after {};
    ASSERT_EQ(::lstat((work / "to/project").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same folder, not a copy";
    EXPECT_EQ(after.st_mode, before.st_mode) << "the folder keeps its own rights, not the placeholder's";
}

std::expected<void, int> byPlaceholder(const fs::path& from, const fs::path& to) {
    return moveFolderWithoutReplacing(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
}

std::expected<void, int> byMove(const fs::path& from, const fs::path& to) {
    return moveWithoutReplacing(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
}

TEST(FolderMoveWithoutReplacing, AFolderMovesWholeAndNothingIsReplaced) {
    {
        SCOPED_TRACE("the placeholder's way on a disk that takes rename flags");
        test::TempTree tree;
        movesAndNeverReplaces(tree.root(), tree.root(), byPlaceholder);
    }
    {
        SCOPED_TRACE("rename flags refused");
        test::TempTree tree;
        const test::RefusedRenameFlags refusal;
        movesAndNeverReplaces(tree.root(), tree.root(), byMove);
        EXPECT_GT(refusal.refused(), 0);
    }
}

TEST(FolderMoveWithoutReplacingOnFuse, AFolderMovesWholeAndNothingIsReplaced) {
    test::TempTree tree;
    const fs::path backing = tree.folder("backing");
    const fs::path mount = tree.folder("mount");
    const int status = test::runOnPassThroughFuse(backing, mount, [&] {
        movesAndNeverReplaces(mount, backing, byMove);
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "no FUSE disk can be mounted here: " << test::passThroughFuseUnavailable()
                     << " (or no mount namespace)";
    EXPECT_EQ(status, 0);
}

// What another program does at a step, and what it leaves: the folder keeps its name unless the
// move could finish without replacing anything, and only the placeholder the move made goes.
TEST(FolderMoveWithoutReplacing, ARaceOrAFailedStepLeavesTheFolderItsNameAndReplacesNothing) {
    struct Case {
        const char* what;
        Kind at;
        std::function<test::LinkFault(const fs::path& work)> act;
        int error;
        std::vector<std::string> left;
    };
    const auto fail = [](int error) {
        return [error](const fs::path&) { return test::LinkFault{.action = Action::fail, .error = error}; };
    };
    const Case cases[] = {
        {.what = "an entry put into the placeholder right before the rename",
         .at = Kind::rename,
         .act =
             [](const fs::path& work) {
                 std::ofstream(work / "to/project/mine") << "mine";
                 return test::LinkFault{};
             },
         .error = EEXIST,
         .left = sorted({"from", "from/project", "from/project/src", "from/project/src/main.c", "to",
                         "to/project", "to/project/mine"})},
        {.what = "the placeholder swapped for a folder of someone else's with an entry",
         .at = Kind::rename,
         .act =
             [](const fs::path& work) {
                 fs::rename(work / "to/project", work / "aside");
                 fs::create_directories(work / "to/project");
                 std::ofstream(work / "to/project/mine") << "mine";
                 return test::LinkFault{};
             },
         .error = EEXIST,
         .left = sorted({"aside", "from", "from/project", "from/project/src", "from/project/src/main.c", "to",
                         "to/project", "to/project/mine"})},
        {.what = "the folder swapped for another before the placeholder is made",
         .at = Kind::mkdir,
         .act =
             [](const fs::path& work) {
                 fs::rename(work / "from/project", work / "aside");
                 fs::create_directories(work / "from/project");
                 return test::LinkFault{};
             },
         .error = EBUSY,
         .left = sorted({"aside", "aside/src", "aside/src/main.c", "from", "from/project", "to"})},
        {.what = "the disk makes no folders",
         .at = Kind::mkdir,
         .act = fail(ENOSYS),
         .error = EINVAL,
         .left = sorted({"from", "from/project", "from/project/src", "from/project/src/main.c", "to"})},
        {.what = "the placeholder's folder is gone",
         .at = Kind::mkdir,
         .act = fail(ENOENT),
         .error = ENOENT,
         .left = sorted({"from", "from/project", "from/project/src", "from/project/src/main.c", "to"})},
        {.what = "the rename fails",
         .at = Kind::rename,
         .act = fail(EIO),
         .error = EIO,
         .left = sorted({"from", "from/project", "from/project/src", "from/project/src/main.c", "to"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempTree tree;
        const fs::path work = tree.root();
        fs::create_directories(work / "from/project/src");
        std::ofstream(work / "from/project/src/main.c") << "int main;";
        fs::create_directories(work / "to");
        const test::RefusedRenameFlags refusal;
        std::expected<void, int> result;
        {
            const test::ChosenLinkFaults faults([&](const test::LinkStep& step) {
                return step.kind == c.at ? c.act(work) : test::LinkFault{};
            });
            result = byMove(work / "from/project", work / "to/project");
        }
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error) << std::strerror(result.error());
        EXPECT_EQ(namesBelow(work), c.left);
    }
}

ino_t inodeOf(const fs::path& path) {
    struct stat facts {};
    return ::lstat(path.c_str(), &facts) == 0 ? facts.st_ino : 0;
}

// An empty folder of someone else's, with the placeholder's own rights, swapped in for the
// placeholder at each of the move's looks at it: the kernel would let the rename replace it, so
// only those looks keep it. The move fails as for a name taken, the folder swapped in stays, the
// placeholder stays where it was put aside, and the folder keeps its name.
TEST(FolderMoveWithoutReplacing, AnEmptyFolderSwappedInForThePlaceholderIsNeverReplaced) {
    struct Case {
        const char* what;
        int look; // which look at the placeholder's name, counted from its making
    };
    const Case cases[] = {
        {.what = "right after the placeholder is made", .look = 1},
        {.what = "right before the rename", .look = 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempTree tree;
        const fs::path work = tree.root();
        fs::create_directories(work / "from/project/src");
        std::ofstream(work / "from/project/src/main.c") << "int main;";
        fs::create_directories(work / "to");
        const fs::path to = work / "to/project";
        const ino_t folder = inodeOf(work / "from/project");
        const test::RefusedRenameFlags refusal;
        bool made = false;
        int looks = 0;
        ino_t swappedIn = 0;
        std::expected<void, int> result;
        {
            const test::ChosenLinkFaults faults([&](const test::LinkStep& step) {
                made = made || step.kind == Kind::mkdir;
                return test::LinkFault{};
            });
            const test::BeforeEachLook swap([&](int, const std::string& name) {
                if (!made || name != to.string() || ++looks != c.look)
                    return;
                fs::rename(to, work / "aside");
                fs::create_directory(to);
                ::chmod(to.c_str(), placeholderMode);
                swappedIn = inodeOf(to);
            });
            result = byMove(work / "from/project", to);
        }
        ASSERT_NE(swappedIn, 0u) << "the move looked at the placeholder fewer times";
        ASSERT_FALSE(result) << "the folder swapped in was replaced";
        EXPECT_EQ(result.error(), EEXIST) << std::strerror(result.error());
        EXPECT_EQ(inodeOf(to), swappedIn);
        EXPECT_EQ(inodeOf(work / "from/project"), folder);
        EXPECT_EQ(namesBelow(work), sorted({"aside", "from", "from/project", "from/project/src",
                                            "from/project/src/main.c", "to", "to/project"}));
        EXPECT_EQ(contents(work / "from/project/src/main.c"), "int main;");
    }
}

// On a disk that is really full (a tmpfs with every file number in use) the placeholder's mkdir
// fails, and the move says the disk is full rather than that it cannot move the folder.
TEST(FolderMoveWithoutReplacing, OnAFullDiskTheMoveSaysTheDiskIsFull) {
    test::TempTree tree;
    const fs::path disk = tree.folder("disk");
    const int status = test::runWithOwnMounts([&] {
        if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m,nr_inodes=64") != 0)
            return test::cannotMount;
        fs::create_directories(disk / "from/project/src");
        std::ofstream(disk / "from/project/src/main.c") << "int main;";
        fs::create_directories(disk / "to");
        // Files until the disk has no number left to give: a bounded count, far past its 64.
        bool full = false;
        for (int made = 0; made < 1000 && !full; ++made) {
            const fs::path file = disk / "to" / ("filler" + std::to_string(made));
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0)
                full = errno == ENOSPC;
            else
                ::close(fd);
        }
        EXPECT_TRUE(full) << "the disk never filled";
        const test::RefusedRenameFlags refusal;
        const auto result = byMove(disk / "from/project", disk / "to/project");
        EXPECT_FALSE(result);
        EXPECT_EQ(result ? 0 : result.error(), ENOSPC);
        EXPECT_TRUE(fs::exists(disk / "from/project/src/main.c"));
        EXPECT_FALSE(fs::exists(disk / "to/project"));
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "no tmpfs can be mounted here (no mount namespace)";
    EXPECT_EQ(status, 0);
}

using Clock = std::chrono::system_clock;

// The time a record was told, kept in `file` as a count of the clock's ticks, as a history keeps it
// beyond the process that wrote it.
PlaceholderRecord::Record recordingIn(const fs::path& file) {
    return [file](Clock::time_point madeAfter) {
        std::ofstream(file) << madeAfter.time_since_epoch().count();
        return true;
    };
}

std::optional<Clock::time_point> recordedIn(const fs::path& file) {
    std::ifstream in(file);
    Clock::rep ticks = 0;
    if (!(in >> ticks))
        return std::nullopt;
    return Clock::time_point(Clock::duration(ticks));
}

// What the disk itself shows of the folder at `path` now, its birth time where it keeps one.
std::optional<PlaceholderFacts> factsAt(const fs::path& path) {
    struct statx facts {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC,
                STATX_BASIC_STATS | STATX_BTIME, &facts) != 0)
        return std::nullopt;
    const auto time = [](const statx_timestamp& at) { return PlaceholderFacts::Time{at.tv_sec, at.tv_nsec}; };
    PlaceholderFacts made{makedev(facts.stx_dev_major, facts.stx_dev_minor), facts.stx_ino,
                          time(facts.stx_ctime), time(facts.stx_mtime), std::nullopt};
    if ((facts.stx_mask & STATX_BTIME) != 0)
        made.born = time(facts.stx_btime);
    return made;
}

// What the disk showed of a placeholder, kept in `file` as a history keeps it.
PlaceholderRecord::Seen seenIn(const fs::path& file) {
    return [file](const PlaceholderFacts& made) {
        std::ofstream(file) << made.text();
        return true;
    };
}

std::optional<PlaceholderFacts> seenFrom(const fs::path& file) {
    std::ifstream in(file);
    std::string text;
    if (!std::getline(in, text))
        return std::nullopt;
    return PlaceholderFacts::parse(text);
}

// Kills a move of `work`/…/from/project to …/to/project right before and right after each of its
// steps, each time in a fresh folder, and checks through `seen`: the folder whole under its old or
// its new name, and beside the old one at most the empty placeholder, which settling tells as one
// by what the disk showed of it once that is recorded, and else, as for a record that kept only
// that, by the time recorded before it was made.
void killAtEveryStep(const fs::path& work, const fs::path& seen, bool flagsRefused) {
    const auto moveIn = [&](const fs::path& folder) {
        const std::optional<test::RefusedRenameFlags> refusal =
            flagsRefused ? std::make_optional<test::RefusedRenameFlags>() : std::nullopt;
        const PlaceholderRecord record(recordingIn(folder.string() + ".recorded"),
                                       seenIn(folder.string() + ".seen"));
        return byMove(folder / "from/project", folder / "to/project");
    };
    // The calls that change the disk, by their number among all the calls seen: the exclusive
    // rename the disk refuses changes nothing.
    std::vector<int> numbers;
    {
        makeTree(work / "count");
        const test::ChosenLinkFaults faults([](const test::LinkStep&) { return test::LinkFault{}; });
        ASSERT_TRUE(moveIn(work / "count"));
        for (const test::LinkStep& seen : faults.steps()) {
            if (seen.kind != test::LinkStep::Kind::exclusiveRename)
                numbers.push_back(seen.number);
        }
    }
    ASSERT_EQ(numbers.size(), 2u) << "a mkdir and a rename";
    const int steps = static_cast<int>(numbers.size());
    int round = 0;
    for (int step = 1; step <= steps; ++step) {
        for (const Action action : {Action::killBefore, Action::killAfter}) {
            SCOPED_TRACE("killed " + std::string(action == Action::killBefore ? "before" : "after") +
                         " step " + std::to_string(step));
            const fs::path folder = work / ("round" + std::to_string(++round));
            makeTree(folder);
            const int status =
                test::runInChild([] { return 0; },
                                 [&] {
                                     const test::ChosenLinkFaults faults([&](const test::LinkStep& seen) {
                                         return seen.number == numbers[step - 1]
                                                    ? test::LinkFault{.action = action}
                                                    : test::LinkFault{};
                                     });
                                     static_cast<void>(moveIn(folder));
                                     return 0;
                                 });
            EXPECT_EQ(status, 128 + SIGKILL);
            const fs::path root = seen / folder.filename();
            const std::vector<std::string> names = namesBelow(root);
            const bool placeholderLeft = (step == 1) == (action == Action::killAfter);
            if (step == 2 && action == Action::killAfter) {
                EXPECT_EQ(names, moved);
            } else if (placeholderLeft) {
                std::vector<std::string> expected = untouched;
                expected.push_back("to/project");
                EXPECT_EQ(names, sorted(expected));
                const auto recorded = recordedIn(folder.string() + ".recorded");
                ASSERT_TRUE(recorded) << "made before it was recorded";
                // Killed right after the mkdir, nothing was seen of it; right before the rename, it was.
                const auto seenFacts = seenFrom(folder.string() + ".seen");
                EXPECT_EQ(seenFacts.has_value(), step == 2);
                const auto dropped = seenFacts ? dropLeftPlaceholder(folder / "to/project", *seenFacts)
                                               : dropLeftPlaceholder(folder / "to/project", *recorded);
                ASSERT_TRUE(dropped);
                EXPECT_TRUE(*dropped);
                EXPECT_EQ(namesBelow(root), untouched);
            } else {
                EXPECT_EQ(names, untouched);
            }
            const fs::path kept = root / (names == moved ? "to" : "from") / "project/src/main.c";
            EXPECT_EQ(contents(kept), "int main;");
        }
    }
}

TEST(FolderMoveWithoutReplacing, AKillAtAnyStepLeavesTheFolderOneNameAndAPlaceholderSettlingKnows) {
    test::TempTree tree;
    killAtEveryStep(tree.root(), tree.root(), true);
}

TEST(FolderMoveWithoutReplacingOnFuse, AKillAtAnyStepLeavesTheFolderOneNameAndAPlaceholderSettlingKnows) {
    test::TempTree tree;
    const fs::path backing = tree.folder("backing");
    const fs::path mount = tree.folder("mount");
    const int status = test::runOnPassThroughFuse(backing, mount, [&] {
        killAtEveryStep(mount, backing, false);
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "no FUSE disk can be mounted here: " << test::passThroughFuseUnavailable()
                     << " (or no mount namespace)";
    EXPECT_EQ(status, 0);
}

// A placeholder is recorded before it is made, only where a placeholder is needed at all, and a
// record that cannot be written makes none. What the disk shows of it is told right after it is
// made and before anything moves over it; where that cannot be written, it goes again and nothing
// moves.
TEST(FolderMoveWithoutReplacing, ThePlaceholderIsRecordedBeforeItIsMadeAndNotMadeUnrecorded) {
    struct Case {
        const char* what;
        bool flagsRefused;
        bool recordWritten;
        bool recorded;
        bool seenWritten = true;
        bool seen = false;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {.what = "rename flags refused",
         .flagsRefused = true,
         .recordWritten = true,
         .recorded = true,
         .seen = true,
         .left = moved},
        {.what = "rename flags refused, the record not written",
         .flagsRefused = true,
         .recordWritten = false,
         .recorded = true,
         .left = untouched},
        {.what = "rename flags refused, what was seen of it not written",
         .flagsRefused = true,
         .recordWritten = true,
         .recorded = true,
         .seenWritten = false,
         .seen = true,
         .left = untouched},
        {.what = "exclusive renames taken",
         .flagsRefused = false,
         .recordWritten = true,
         .recorded = false,
         .left = moved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempTree tree;
        makeTree(tree.root());
        const std::optional<test::RefusedRenameFlags> refusal =
            c.flagsRefused ? std::make_optional<test::RefusedRenameFlags>() : std::nullopt;
        std::optional<Clock::time_point> told;
        std::optional<PlaceholderFacts> seen;
        // What the disk showed of the placeholder while it stood, right before the rename.
        std::optional<PlaceholderFacts> standing;
        bool madeBeforeTold = false;
        bool movedBeforeSeen = false;
        const PlaceholderRecord record(
            [&](Clock::time_point madeAfter) {
                told = madeAfter;
                return c.recordWritten;
            },
            [&](const PlaceholderFacts& made) {
                seen = made;
                return c.seenWritten;
            });
        std::expected<void, int> result;
        {
            const test::ChosenLinkFaults faults([&](const test::LinkStep& step) {
                madeBeforeTold = madeBeforeTold || (step.kind == Kind::mkdir && !told);
                if (step.kind == Kind::rename) {
                    movedBeforeSeen = movedBeforeSeen || !seen;
                    standing = factsAt(tree.path("to/project"));
                }
                return test::LinkFault{};
            });
            result = byMove(tree.path("from/project"), tree.path("to/project"));
        }
        EXPECT_EQ(told.has_value(), c.recorded);
        EXPECT_EQ(seen.has_value(), c.seen);
        EXPECT_FALSE(madeBeforeTold);
        EXPECT_FALSE(movedBeforeSeen);
        if (c.seen && c.seenWritten) {
            EXPECT_EQ(seen, standing) << "what was told is not the placeholder as it stood";
        }
        EXPECT_EQ(result.has_value(), c.recordWritten && c.seenWritten);
        if (!result) {
            EXPECT_EQ(result.error(), ECANCELED);
        }
        EXPECT_EQ(namesBelow(tree.root()), c.left);
    }
}

// Only an empty folder whose own times show it made right after the recorded time, and not changed
// since, is taken for a placeholder left behind; its rights count for nothing, and nothing else at
// the place is touched.
TEST(FolderMoveWithoutReplacing, OnlyAnEmptyFolderMadeRightAfterItsRecordIsTakenForAPlaceholder) {
    using namespace std::chrono_literals;
    struct Case {
        const char* what;
        std::function<void(test::TempTree&)> make;
        Clock::duration recordAgo; // how long before now the record was made
        bool dropped;
    };
    const auto emptyFolder = [](mode_t mode) {
        return [mode](test::TempTree& tree) {
            tree.folder("place", mode);
            ASSERT_EQ(::chmod(tree.path("place").c_str(), mode), 0) << "past the umask";
        };
    };
    const Case cases[] = {
        {"made right after the record", emptyFolder(0700), 0s, true},
        {"made right after the record, with the rights a disk gave it", emptyFolder(0755), 0s, true},
        {"the old placeholder's rights, made a minute before the record", emptyFolder(01700), -60s, false},
        {"made a minute after the record", emptyFolder(0700), 60s, false},
        {"its modification time set after the record",
         [](test::TempTree& tree) {
             tree.folder("place", 0700);
             tree.setModificationTime("place", std::chrono::duration_cast<std::chrono::seconds>(
                                                   (Clock::now() + 60s).time_since_epoch())
                                                   .count());
         },
         0s, false},
        {"filled",
         [](test::TempTree& tree) {
             tree.folder("place", 0700);
             tree.text("place/mine", "mine");
         },
         0s, false},
        {"a file", [](test::TempTree& tree) { tree.text("place", ""); }, 0s, false},
        {"a link to an empty folder",
         [](test::TempTree& tree) {
             tree.folder("target", 0700);
             tree.symlink("target", "place");
         },
         0s, false},
        {"nothing", [](test::TempTree&) {}, 0s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempTree tree;
        const Clock::time_point recorded = Clock::now() - c.recordAgo;
        c.make(tree);
        const auto before = namesBelow(tree.root());
        const auto dropped = dropLeftPlaceholder(tree.path("place"), recorded);
        ASSERT_TRUE(dropped) << std::strerror(dropped.error());
        EXPECT_EQ(*dropped, c.dropped);
        auto left = before;
        if (c.dropped)
            std::erase(left, std::string("place"));
        EXPECT_EQ(namesBelow(tree.root()), left);
    }
}

// Only an empty folder the disk shows exactly as a put back recorded it right after it made it is
// taken for its placeholder: its change and modification times to the nanosecond, its birth time
// where one was recorded, and its device and file number, except that on a disk that numbers each
// name on its own the numbers read before a new mount tell nothing there, whether that mount took
// the same device number again (the usual case) or another. A folder
// made anew at the place, touched in any way since, or another entry, stays. Run in `work`, as the
// disk shows it.
void onlyTheFolderAsRecordedIsTakenForAPlaceholder(const fs::path& work, bool numbersEachName) {
    // The recorded facts, from those of the folder as made.
    using Recorded = std::function<PlaceholderFacts(PlaceholderFacts)>;
    const Recorded asMade = [](PlaceholderFacts made) { return made; };
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change = [](const fs::path&) {};
        Recorded recorded;
        bool dropped;
        bool dropsWhereEachNameIsNumbered;
    };
    const auto timeSet = [](const fs::path& place) {
        const timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, place.c_str(), times, 0), 0);
    };
    const Case cases[] = {
        {.what = "the folder as it was made",
         .recorded = asMade,
         .dropped = true,
         .dropsWhereEachNameIsNumbered = true},
        {.what = "its times set since",
         .change = timeSet,
         .recorded = asMade,
         .dropped = false,
         .dropsWhereEachNameIsNumbered = false},
        {.what = "its modification time set back to the one recorded",
         .change =
             [](const fs::path& place) {
                 struct stat facts {};
                 ASSERT_EQ(::lstat(place.c_str(), &facts), 0);
                 const timespec times[2] = {facts.st_atim, facts.st_mtim};
                 ASSERT_EQ(::utimensat(AT_FDCWD, place.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
             },
         .recorded = asMade,
         .dropped = false,
         .dropsWhereEachNameIsNumbered = false},
        {.what = "an entry made in it and taken away again",
         .change =
             [](const fs::path& place) {
                 std::ofstream(place / "mine") << "mine";
                 fs::remove(place / "mine");
             },
         .recorded = asMade,
         .dropped = false,
         .dropsWhereEachNameIsNumbered = false},
        {.what = "filled",
         .change = [](const fs::path& place) { std::ofstream(place / "mine") << "mine"; },
         .recorded = [](PlaceholderFacts made) { return made; },
         .dropped = false,
         .dropsWhereEachNameIsNumbered = false},
        {.what = "removed and made again at once",
         .change =
             [](const fs::path& place) {
                 fs::remove(place);
                 fs::create_directory(place);
             },
         .recorded = asMade,
         .dropped = false,
         .dropsWhereEachNameIsNumbered = false},
        {.what = "another file number recorded on the same device, as before a new mount that took it again",
         .recorded =
             [](PlaceholderFacts made) {
                 ++made.inode;
                 return made;
             },
         .dropped = false,
         .dropsWhereEachNameIsNumbered = true},
        {.what = "another device and file number recorded, as before a new mount",
         .recorded =
             [](PlaceholderFacts made) {
                 ++made.device;
                 ++made.inode;
                 return made;
             },
         .dropped = false,
         .dropsWhereEachNameIsNumbered = true},
        {.what = "another change time recorded",
         .recorded =
             [](PlaceholderFacts made) {
                 made.changed.nanoseconds = (made.changed.nanoseconds + 1) % 1'000'000'000;
                 return made;
             },
         .dropped = false,
         .dropsWhereEachNameIsNumbered = false},
        {.what = "a birth time recorded that it was not made at",
         .recorded =
             [](PlaceholderFacts made) {
                 made.born = PlaceholderFacts::Time{1'600'000'000, 7};
                 return made;
             },
         .dropped = false,
         .dropsWhereEachNameIsNumbered = false},
        {.what = "a file there",
         .change =
             [](const fs::path& place) {
                 fs::remove(place);
                 std::ofstream(place) << "";
             },
         .recorded = asMade,
         .dropped = false,
         .dropsWhereEachNameIsNumbered = false},
        {.what = "a link there to the folder as made",
         .change =
             [](const fs::path& place) {
                 fs::rename(place, place.string() + "-target");
                 fs::create_directory_symlink(place.string() + "-target", place);
             },
         .recorded = asMade,
         .dropped = false,
         .dropsWhereEachNameIsNumbered = false},
        {.what = "nothing there",
         .change = [](const fs::path& place) { fs::remove(place); },
         .recorded = asMade,
         .dropped = false,
         .dropsWhereEachNameIsNumbered = false},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = work / ("round" + std::to_string(++round));
        fs::create_directories(folder);
        const fs::path place = folder / "place";
        ASSERT_EQ(::mkdir(place.c_str(), placeholderMode), 0);
        const auto made = factsAt(place);
        ASSERT_TRUE(made);
        c.change(place);
        const auto before = namesBelow(folder);
        const auto dropped = dropLeftPlaceholder(place, c.recorded(*made));
        ASSERT_TRUE(dropped) << std::strerror(dropped.error());
        const bool expected = numbersEachName ? c.dropsWhereEachNameIsNumbered : c.dropped;
        EXPECT_EQ(*dropped, expected);
        auto left = before;
        if (expected)
            std::erase(left, std::string("place"));
        EXPECT_EQ(namesBelow(folder), left);
    }
}

TEST(FolderMoveWithoutReplacing, OnlyAnEmptyFolderShowingWhatWasRecordedIsTakenForAPlaceholder) {
    test::TempTree tree;
    onlyTheFolderAsRecordedIsTakenForAPlaceholder(tree.root(), false);
}

TEST(FolderMoveWithoutReplacingOnFuse, OnlyAnEmptyFolderShowingWhatWasRecordedIsTakenForAPlaceholder) {
    test::TempTree tree;
    const fs::path backing = tree.folder("backing");
    const fs::path mount = tree.folder("mount");
    const int status = test::runOnPassThroughFuse(backing, mount, [&] {
        onlyTheFolderAsRecordedIsTakenForAPlaceholder(mount, true);
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "no FUSE disk can be mounted here: " << test::passThroughFuseUnavailable()
                     << " (or no mount namespace)";
    EXPECT_EQ(status, 0);
}

} // namespace placeholders
} // namespace
} // namespace kelvarin
