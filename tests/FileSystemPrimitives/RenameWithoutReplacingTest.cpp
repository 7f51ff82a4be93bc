#include "FileSystemPrimitives/RenameWithoutReplacing.h"

#include "tests/Support/ChosenLinkFaults.h"
#include "tests/Support/PassThroughFuse.h"
#include "tests/Support/RefusedRenameFlags.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

ino_t inodeOf(const fs::path& path) {
    struct stat facts {};
    return ::lstat(path.c_str(), &facts) == 0 ? facts.st_ino : 0;
}

// Every name below `root`, relative to it, in order.
std::vector<std::string> namesBelow(const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!fs::is_directory(entry.symlink_status()))
            names.push_back(fs::relative(entry.path(), root).string());
    std::ranges::sort(names);
    return names;
}

// The names below `root` of the file with the file number `inode`.
std::vector<std::string> namesOf(const fs::path& root, ino_t inode) {
    std::vector<std::string> names;
    for (const std::string& name : namesBelow(root))
        if (inodeOf(root / name) == inode)
            names.push_back(name);
    return names;
}

// Puts a new file with `text` at `path` as an editor saves: written aside, then renamed over it.
void saveOver(const fs::path& path, const std::string& text) {
    const fs::path aside = path.parent_path() / ".saving";
    std::ofstream(aside) << text;
    ASSERT_EQ(::rename(aside.c_str(), path.c_str()), 0);
}

// The same promise on a file system that takes exclusive renames and on one that refuses them.
TEST(RenameWithoutReplacing, MovesAFileOrALinkAndNeverReplacesAnything) {
    for (const bool refusing : {false, true}) {
        SCOPED_TRACE(refusing ? "rename flags refused" : "rename flags taken");
        const auto refusal = refusing ? std::make_unique<test::RefusedRenameFlags>() : nullptr;
        test::TempTree tree;
        const fs::path file = tree.text("a", "first");
        const ino_t inode = inodeOf(file);
        ASSERT_TRUE(renameWithoutReplacing(AT_FDCWD, file.c_str(), AT_FDCWD, tree.path("b").c_str()));
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(contents(tree.path("b")), "first");
        EXPECT_EQ(inodeOf(tree.path("b")), inode) << "the same file, not a copy";

        tree.text("c", "second");
        const auto taken =
            renameWithoutReplacing(AT_FDCWD, tree.path("c").c_str(), AT_FDCWD, tree.path("b").c_str());
        ASSERT_FALSE(taken);
        EXPECT_EQ(taken.error(), EEXIST);
        EXPECT_EQ(contents(tree.path("b")), "first");
        EXPECT_EQ(contents(tree.path("c")), "second");

        // A link moves as itself; what it points to stays where it is.
        tree.symlink("b", "link");
        ASSERT_TRUE(renameWithoutReplacing(AT_FDCWD, tree.path("link").c_str(), AT_FDCWD,
                                           tree.path("moved").c_str()));
        EXPECT_TRUE(fs::is_symlink(tree.path("moved")));
        EXPECT_EQ(fs::read_symlink(tree.path("moved")), "b");
        EXPECT_EQ(contents(tree.path("b")), "first");
        if (refusal) {
            EXPECT_GT(refusal->refused(), 0) << "the fall-back was taken";
        }
    }
}

TEST(RenameWithoutReplacing, AFolderMovesOnlyWhereExclusiveRenamesWork) {
    test::TempTree tree;
    tree.text("folder/inside", "kept");
    ASSERT_TRUE(
        renameWithoutReplacing(AT_FDCWD, tree.path("folder").c_str(), AT_FDCWD, tree.path("moved").c_str()));
    EXPECT_EQ(contents(tree.path("moved/inside")), "kept");

    const test::RefusedRenameFlags refusal;
    const auto refused =
        renameWithoutReplacing(AT_FDCWD, tree.path("moved").c_str(), AT_FDCWD, tree.path("again").c_str());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), EINVAL) << "the file system's refusal, not the link's";
    EXPECT_EQ(contents(tree.path("moved/inside")), "kept");
    EXPECT_FALSE(fs::exists(tree.path("again")));
}

TEST(RenameWithoutReplacing, TheFallBackLeavesOneNameWhenItCannotFinish) {
    test::TempTree tree;
    tree.text("a", "first");
    tree.text("b", "taken");
    const auto taken = linkThenUnlink(AT_FDCWD, tree.path("a").c_str(), AT_FDCWD, tree.path("b").c_str());
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error(), EEXIST);
    EXPECT_EQ(contents(tree.path("a")), "first");
    EXPECT_EQ(contents(tree.path("b")), "taken");

    const auto missing =
        linkThenUnlink(AT_FDCWD, tree.path("none").c_str(), AT_FDCWD, tree.path("c").c_str());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), ENOENT);
    EXPECT_FALSE(fs::exists(tree.path("c")));
}

// Where a step of the fall-back fails, the file keeps one name: the old one unless the move finished.
TEST(RenameWithoutReplacing, TheFallBackLeavesOneNameWhenAStepFails) {
    using Kind = test::LinkStep::Kind;
    struct Case {
        const char* what;
        Kind kind;
        int occurrence = 1;
        bool moved = false;
    };
    const Case cases[] = {
        {.what = "the link", .kind = Kind::link},
        {.what = "the old name's move to its retiring name", .kind = Kind::rename, .moved = true},
        {.what = "the removal of the old name", .kind = Kind::unlink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("failing: ") + c.what);
        test::TempTree tree;
        const fs::path from = tree.text("from/a", "first");
        tree.text("from/other", "other");
        tree.text("to/other", "other");
        const ino_t inode = inodeOf(from);
        const test::RefusedRenameFlags refusal;
        int seen = 0;
        std::expected<void, int> moved;
        {
            const test::ChosenLinkFaults faults([&](const test::LinkStep& step) {
                if (step.kind == c.kind && ++seen == c.occurrence)
                    return test::LinkFault{.action = test::LinkFault::Action::fail, .error = EACCES};
                return test::LinkFault{};
            });
            moved = renameWithoutReplacing(AT_FDCWD, from.c_str(), AT_FDCWD, tree.path("to/b").c_str());
        }
        EXPECT_EQ(moved.has_value(), c.moved);
        if (!c.moved) {
            EXPECT_EQ(moved.error(), EACCES);
        }
        EXPECT_EQ(namesOf(tree.root(), inode), std::vector<std::string>{c.moved ? "to/b" : "from/a"});
        EXPECT_EQ(namesBelow(tree.root()),
                  (std::vector<std::string>{c.moved ? "from/other" : "from/a",
                                            c.moved ? "to/b" : "from/other", "to/other"}));
        EXPECT_EQ(contents(tree.path(c.moved ? "to/b" : "from/a")), "first");
    }
}

// A file put at the old name between the first look and the link is not what was asked to move:
// the move fails and the name it made goes again, while the file there keeps its name. Made in
// the folder `work`, seen through `seen` (the same folder as the disk itself shows it).
void replacedBeforeTheLink(const fs::path& work, const fs::path& seen) {
    const fs::path from = work / "a";
    std::ofstream(from) << "first";
    // The file first seen, held apart so its fate can be told.
    ASSERT_EQ(::link(from.c_str(), (work / "kept").c_str()), 0);
    const test::RefusedRenameFlags refusal;
    std::expected<void, int> moved;
    {
        const test::ChosenLinkFaults faults([&](const test::LinkStep& step) {
            if (step.kind == test::LinkStep::Kind::link)
                saveOver(from, "replacement");
            return test::LinkFault{};
        });
        moved = renameWithoutReplacing(AT_FDCWD, from.c_str(), AT_FDCWD, (work / "b").c_str());
    }
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error(), EBUSY);
    EXPECT_EQ(namesBelow(seen), (std::vector<std::string>{"a", "kept"}));
    EXPECT_EQ(contents(seen / "a"), "replacement");
    EXPECT_EQ(contents(seen / "kept"), "first");
}

// A file saved over the old name right before it goes (an editor renaming its new copy into place)
// keeps that name; the file that was moved keeps the new one.
void savedOverMeanwhile(const fs::path& work, const fs::path& seen) {
    const fs::path from = work / "a";
    std::ofstream(from) << "first";
    const ino_t inode = inodeOf(seen / "a");
    const test::RefusedRenameFlags refusal;
    std::expected<void, int> moved;
    bool saved = false;
    {
        const test::ChosenLinkFaults faults([&](const test::LinkStep& step) {
            if (step.kind != test::LinkStep::Kind::link && step.from == from.string() && !saved) {
                // A copy alike in size and times: only which file it is tells it apart.
                struct stat first {};
                ::lstat(from.c_str(), &first);
                saveOver(from, "FIRST");
                const timespec times[2] = {first.st_atim, first.st_mtim};
                ::utimensat(AT_FDCWD, from.c_str(), times, AT_SYMLINK_NOFOLLOW);
                saved = true;
            }
            return test::LinkFault{};
        });
        moved = renameWithoutReplacing(AT_FDCWD, from.c_str(), AT_FDCWD, (work / "b").c_str());
    }
    ASSERT_TRUE(saved) << "the old name was never touched after the link";
    ASSERT_TRUE(moved) << std::strerror(moved.error());
    EXPECT_EQ(namesBelow(seen), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(contents(seen / "a"), "FIRST");
    EXPECT_EQ(contents(seen / "b"), "first");
    EXPECT_EQ(inodeOf(seen / "b"), inode);
}

TEST(RenameWithoutReplacing, ASourceReplacedBeforeTheLinkLeavesNoSecondName) {
    test::TempTree tree;
    replacedBeforeTheLink(tree.root(), tree.root());
}

TEST(RenameWithoutReplacing, AFileSavedOverTheOldNameMeanwhileKeepsIt) {
    test::TempTree tree;
    savedOverMeanwhile(tree.root(), tree.root());
}

// Both on a disk that numbers each name on its own, where the number a name shows is all that
// tells one file from a copy with the same facts.
TEST(RenameWithoutReplacingOnFuse, AFileReplacedOrSavedOverMeanwhileKeepsItsName) {
    for (const auto& race : {replacedBeforeTheLink, savedOverMeanwhile}) {
        test::TempTree tree;
        const fs::path backing = tree.folder("backing");
        const fs::path mount = tree.folder("mount");
        const int status = test::runOnPassThroughFuse(backing, mount, [&] {
            race(mount, backing);
            return ::testing::Test::HasFailure() ? 1 : 0;
        });
        if (status == test::cannotMount)
            GTEST_SKIP() << "no FUSE disk can be mounted here: " << test::passThroughFuseUnavailable()
                         << " (or no mount namespace)";
        EXPECT_EQ(status, 0);
    }
}

// Kills a move from `work`/…/from/a to …/to/b right before and right after each step of the
// fall-back, each time in a fresh folder below `work`, and checks what is left through `seen`, the
// same folder as the disk itself shows it: the file under one or two names, the old or new one or
// the hidden name the old one passes through, and nothing else made or lost.
void killAtEveryStep(const fs::path& work, const fs::path& seen) {
    using Action = test::LinkFault::Action;
    // The steps a move takes, counted once in this process.
    int steps = 0;
    {
        fs::create_directories(work / "count/from");
        fs::create_directories(work / "count/to");
        std::ofstream(work / "count/from/a") << "first";
        const test::RefusedRenameFlags refusal;
        const test::ChosenLinkFaults faults([](const test::LinkStep&) { return test::LinkFault{}; });
        ASSERT_TRUE(renameWithoutReplacing(AT_FDCWD, (work / "count/from/a").c_str(), AT_FDCWD,
                                           (work / "count/to/b").c_str()));
        steps = static_cast<int>(faults.steps().size());
    }
    ASSERT_GE(steps, 3) << "a link, a rename to the retiring name and its removal";
    int round = 0;
    for (int step = 1; step <= steps; ++step) {
        for (const Action action : {Action::killBefore, Action::killAfter}) {
            SCOPED_TRACE("killed " + std::string(action == Action::killBefore ? "before" : "after") +
                         " step " + std::to_string(step));
            const std::string folder = "round" + std::to_string(++round);
            fs::create_directories(work / folder / "from");
            fs::create_directories(work / folder / "to");
            const fs::path from = work / folder / "from/a";
            const fs::path to = work / folder / "to/b";
            std::ofstream(from) << "first";
            std::ofstream(work / folder / "from/other") << "other";
            std::ofstream(work / folder / "to/other") << "other";
            const fs::path root = seen / folder;
            const ino_t inode = inodeOf(root / "from/a");
            const int status =
                test::runInChild([] { return 0; },
                                 [&] {
                                     const test::RefusedRenameFlags refusal;
                                     const test::ChosenLinkFaults faults([&](const test::LinkStep& seen) {
                                         if (seen.number == step)
                                             return test::LinkFault{.action = action};
                                         return test::LinkFault{};
                                     });
                                     renameWithoutReplacing(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
                                     return 0;
                                 });
            EXPECT_EQ(status, 128 + SIGKILL);
            const std::vector<std::string> names = namesOf(root, inode);
            EXPECT_GE(names.size(), 1u);
            EXPECT_LE(names.size(), 2u);
            const std::vector<std::string> allowed = {"from/a", "to/b",
                                                      fs::path(retiringName("from/a")).string()};
            for (const std::string& name : names) {
                EXPECT_NE(std::ranges::find(allowed, name), allowed.end()) << name;
                EXPECT_EQ(contents(root / name), "first");
            }
            EXPECT_EQ(contents(root / "from/other"), "other");
            EXPECT_EQ(contents(root / "to/other"), "other");
            EXPECT_EQ(namesBelow(root).size(), names.size() + 2) << "no other name made or lost";
        }
    }
}

TEST(RenameWithoutReplacing, AKillAtAnyStepOfTheFallBackLeavesTheFileAndNothingElseGone) {
    test::TempTree tree;
    killAtEveryStep(tree.root(), tree.root());
}

// The same on a disk that numbers each name on its own, seen through the folder it serves.
TEST(RenameWithoutReplacingOnFuse, AKillAtAnyStepOfTheFallBackLeavesTheFileAndNothingElseGone) {
    test::TempTree tree;
    const fs::path backing = tree.folder("backing");
    const fs::path mount = tree.folder("mount");
    const int status = test::runOnPassThroughFuse(backing, mount, [&] {
        killAtEveryStep(mount, backing);
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "no FUSE disk can be mounted here: " << test::passThroughFuseUnavailable()
                     << " (or no mount namespace)";
    EXPECT_EQ(status, 0);
}

// A copy saved over the old name right after the link, before the move looks at it again: the move
// leaves the copy its name and the file moved its new one, and reports success.
TEST(RenameWithoutReplacing, AFileSavedOverTheOldNameRightAfterTheLinkKeepsIt) {
    test::TempTree tree;
    const fs::path from = tree.text("a", "first");
    const ino_t inode = inodeOf(from);
    const test::RefusedRenameFlags refusal;
    std::expected<void, int> moved;
    {
        const test::ChosenLinkFaults faults([&](const test::LinkStep& step) {
            if (step.kind == test::LinkStep::Kind::link)
                return test::LinkFault{.then = [&] { saveOver(from, "second"); }};
            return test::LinkFault{};
        });
        moved = renameWithoutReplacing(AT_FDCWD, from.c_str(), AT_FDCWD, tree.path("b").c_str());
    }
    EXPECT_TRUE(moved) << std::strerror(moved.error());
    EXPECT_EQ(namesBelow(tree.root()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(contents(tree.path("a")), "second");
    EXPECT_EQ(inodeOf(tree.path("b")), inode);
}

// Runs `race` on a FUSE disk that numbers each name on its own, with the folder the program
// moves in and the same folder as the disk keeps it.
void onFuse(const std::function<void(const fs::path& work, const fs::path& seen)>& race) {
    test::TempTree tree;
    const fs::path backing = tree.folder("backing");
    const fs::path mount = tree.folder("mount");
    const int status = test::runOnPassThroughFuse(backing, mount, [&] {
        race(mount, backing);
        test::PassThroughFuse::afterEachLink({});
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "no FUSE disk can be mounted here: " << test::passThroughFuseUnavailable()
                     << " (or no mount namespace)";
    EXPECT_EQ(status, 0);
}

// Saves `text` over `path` with the times `like` had, so only which file it is tells them apart.
void saveAlike(const fs::path& path, const std::string& text, const struct stat& like) {
    saveOver(path, text);
    const timespec times[2] = {like.st_atim, like.st_mtim};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// On such a disk a copy alike in type, rights, owner, size and times saved over the old name right
// after the link shows the same facts as the file moved: only a link count counting both names
// would prove them one file. The file moved keeps its new name, and where a second copy is saved
// over that name while it is given back, its hidden name.
TEST(RenameWithoutReplacingOnFuse, ACopyAlikeSavedOverEitherNameRightAfterALinkTakesNoFileItsLastName) {
    for (const bool secondCopy : {false, true}) {
        SCOPED_TRACE(secondCopy ? "a copy over each name" : "a copy over the old name");
        onFuse([&](const fs::path& work, const fs::path& seen) {
            std::ofstream(work / "a") << "first";
            struct stat first {};
            ASSERT_EQ(::lstat((seen / "a").c_str(), &first), 0);
            int links = 0;
            test::PassThroughFuse::afterEachLink([&](const char*, const char* to) {
                ++links;
                if (links == 1)
                    saveAlike(seen / "a", "FIRST", first);
                else if (links == 2 && secondCopy)
                    saveAlike(seen / to, "First", first);
            });
            const test::RefusedRenameFlags refusal;
            const auto moved =
                renameWithoutReplacing(AT_FDCWD, (work / "a").c_str(), AT_FDCWD, (work / "b").c_str());
            test::PassThroughFuse::afterEachLink({});
            EXPECT_FALSE(moved);
            EXPECT_EQ(contents(seen / "a"), "FIRST");
            const auto kept = namesOf(seen, first.st_ino);
            ASSERT_EQ(kept.size(), 1u) << "the file moved lost its last name";
            EXPECT_EQ(contents(seen / kept[0]), "first");
            if (secondCopy) {
                EXPECT_EQ(contents(seen / "b"), "First");
                EXPECT_EQ(kept[0], fs::path(retiringName("b")).string());
            } else {
                EXPECT_EQ(kept[0], "b");
            }
        });
    }
}

// The move proves the name it linked is the file first seen by both halves: the old name's own
// number unchanged (a copy alike saved over it through the disk takes a new number), and the link
// count risen by one with the facts unchanged (a file put at the old name behind the disk's back
// keeps the name's number). Either found false leaves the file put there its name and moves nothing.
TEST(RenameWithoutReplacingOnFuse, EachHalfOfTheProofAloneStopsTheMoveOfAFilePutAtTheOldName) {
    for (const bool behindTheDisk : {false, true}) {
        SCOPED_TRACE(behindTheDisk ? "another file put there behind the disk" : "a copy alike saved there");
        onFuse([&](const fs::path& work, const fs::path& seen) {
            std::ofstream(work / "a") << "first";
            struct stat first {};
            ASSERT_EQ(::lstat((seen / "a").c_str(), &first), 0);
            const test::RefusedRenameFlags refusal;
            std::expected<void, int> moved;
            {
                const test::ChosenLinkFaults faults([&](const test::LinkStep& step) {
                    if (step.kind == test::LinkStep::Kind::link) {
                        if (behindTheDisk)
                            saveOver(seen / "a", "another file");
                        else
                            saveAlike(work / "a", "FIRST", first);
                    }
                    return test::LinkFault{};
                });
                moved =
                    renameWithoutReplacing(AT_FDCWD, (work / "a").c_str(), AT_FDCWD, (work / "b").c_str());
            }
            ASSERT_FALSE(moved);
            EXPECT_EQ(moved.error(), EBUSY);
            EXPECT_EQ(namesBelow(seen), std::vector<std::string>{"a"});
            EXPECT_EQ(contents(seen / "a"), behindTheDisk ? "another file" : "FIRST");
        });
    }
}

// A copy alike in every fact put at the old name behind the disk's back, right before the link,
// keeps that name's number and shows the facts of the file first seen: only the link count, risen
// by exactly one from the file's, tells the name linked holds that file. A copy with one name where
// the file had two, or with a second name of its own where the file had one, is not moved and
// keeps its name.
TEST(RenameWithoutReplacingOnFuse, OnlyALinkCountRisenByOneProvesTheNameLinkedHoldsTheFileSeen) {
    struct Case {
        const char* what;
        bool fileHasTwoNames;
        bool copyHasTwoNames;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {.what = "the file had a second name, the copy has one",
         .fileHasTwoNames = true,
         .copyHasTwoNames = false,
         .left = {"a", "kept"}},
        {.what = "the file had one name, the copy has a second",
         .fileHasTwoNames = false,
         .copyHasTwoNames = true,
         .left = {"a", "twin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        onFuse([&](const fs::path& work, const fs::path& seen) {
            std::ofstream(work / "a") << "first";
            if (c.fileHasTwoNames) {
                ASSERT_EQ(::link((seen / "a").c_str(), (seen / "kept").c_str()), 0);
            }
            struct stat first {};
            ASSERT_EQ(::lstat((seen / "a").c_str(), &first), 0);
            const test::RefusedRenameFlags refusal;
            bool copied = false;
            std::expected<void, int> moved;
            {
                const test::ChosenLinkFaults faults([&](const test::LinkStep& step) {
                    if (step.kind == test::LinkStep::Kind::link && !copied) {
                        std::ofstream(seen / ".copy") << "FIRST";
                        const timespec times[2] = {first.st_atim, first.st_mtim};
                        ::utimensat(AT_FDCWD, (seen / ".copy").c_str(), times, AT_SYMLINK_NOFOLLOW);
                        if (c.copyHasTwoNames)
                            ::link((seen / ".copy").c_str(), (seen / "twin").c_str());
                        ::rename((seen / ".copy").c_str(), (seen / "a").c_str());
                        copied = true;
                    }
                    return test::LinkFault{};
                });
                moved =
                    renameWithoutReplacing(AT_FDCWD, (work / "a").c_str(), AT_FDCWD, (work / "b").c_str());
            }
            ASSERT_TRUE(copied) << "no link was made";
            ASSERT_FALSE(moved) << "the copy was moved";
            EXPECT_EQ(moved.error(), EBUSY);
            EXPECT_EQ(namesBelow(seen), c.left);
            EXPECT_EQ(contents(seen / "a"), "FIRST");
            if (c.fileHasTwoNames) {
                EXPECT_EQ(contents(seen / "kept"), "first");
                EXPECT_EQ(inodeOf(seen / "kept"), first.st_ino);
            }
        });
    }
}

TEST(RenameWithoutReplacing, TheRetiringNameIsHiddenInTheSameFolderAndTheSameEachTime) {
    EXPECT_EQ(retiringName("/a/b/name"), retiringName("/a/b/name"));
    EXPECT_NE(retiringName("/a/b/name"), retiringName("/a/b/other"));
    EXPECT_EQ(retiringName("/a/b/name").rfind("/a/b/.", 0), 0u) << retiringName("/a/b/name");
    EXPECT_EQ(retiringName("name")[0], '.');
    EXPECT_EQ(retiringName("name").find('/'), std::string::npos);
    EXPECT_LT(retiringName(std::string(255, 'n')).size(), 64u);
}

// libfuse's high-level pass-through without use_ino gives each name of a hard link its own file
// number and refuses rename flags: a file still moves, by the facts such a file system keeps, and
// is left under one name.
TEST(RenameWithoutReplacingOnFuse, AFileMovesUnderOneNameWhereEachNameHasItsOwnNumber) {
    test::TempTree tree;
    const fs::path backing = tree.folder("backing");
    const fs::path mount = tree.folder("mount");
    const int status = test::runOnPassThroughFuse(backing, mount, [&] {
        std::ofstream(mount / "a") << "first";
        std::ofstream(mount / "taken") << "taken";
        // The disk is what the case needs: flags refused, a link numbered on its own.
        EXPECT_NE(
            ::renameat2(AT_FDCWD, (mount / "a").c_str(), AT_FDCWD, (mount / "x").c_str(), RENAME_NOREPLACE),
            0);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(::link((mount / "a").c_str(), (mount / "x").c_str()), 0);
        EXPECT_NE(inodeOf(mount / "a"), inodeOf(mount / "x"));
        EXPECT_EQ(::unlink((mount / "x").c_str()), 0);

        const auto moved =
            renameWithoutReplacing(AT_FDCWD, (mount / "a").c_str(), AT_FDCWD, (mount / "b").c_str());
        EXPECT_TRUE(moved) << std::strerror(moved.error());
        EXPECT_EQ(namesBelow(backing), (std::vector<std::string>{"b", "taken"}));
        EXPECT_EQ(contents(mount / "b"), "first");
        const auto refused =
            renameWithoutReplacing(AT_FDCWD, (mount / "b").c_str(), AT_FDCWD, (mount / "taken").c_str());
        EXPECT_FALSE(refused);
        EXPECT_EQ(refused ? 0 : refused.error(), EEXIST);
        EXPECT_EQ(namesBelow(backing), (std::vector<std::string>{"b", "taken"}));
        EXPECT_EQ(contents(mount / "taken"), "taken");
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "no FUSE disk can be mounted here: " << test::passThroughFuseUnavailable()
                     << " (or no mount namespace)";
    EXPECT_EQ(status, 0);
}

} // namespace
} // namespace kelvarin
