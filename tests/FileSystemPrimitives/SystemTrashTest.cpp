#include "FileSystemPrimitives/SystemTrash.h"
#include "FileSystemPrimitives/FolderMoveWithoutReplacing.h"
#include "FileSystemPrimitives/MountWatch.h"
#include "FileSystemPrimitives/RenameWithoutReplacing.h"
#include "tests/Support/ChosenLinkFaults.h"
#include "tests/Support/HomeThroughALink.h"
#include "tests/Support/RefusedRenameFlags.h"
#include "tests/Support/ShownMountTable.h"
#include "tests/Support/TempTree.h"
#include "tests/Support/ThreadScopeCheck.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <utility>

namespace kelvarin {

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool entryExists(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A temporary tree on another file system than the temporary folder, when the machine has one.
std::unique_ptr<test::TempTree> secondVolume(const fs::path& home) {
    struct stat homeStat {};
    struct stat shm {};
    if (::stat(home.c_str(), &homeStat) != 0 || ::stat("/dev/shm", &shm) != 0)
        return nullptr;
    if (homeStat.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0)
        return nullptr;
    return std::make_unique<test::TempTree>("/dev/shm");
}

class SystemTrashTest : public ::testing::Test {
protected:
    TrashEnvironment environment(std::vector<fs::path> mountPoints = {"/"}) const {
        return {home.path("data"), std::move(mountPoints), ::getuid()};
    }
    fs::path homeTrash() const { return home.path("data/Trash"); }

    test::TempTree home;
};

} // namespace

TEST_F(SystemTrashTest, HomeTrashRoundTripWritesAndRemovesTheTrashInfo) {
    const auto item = home.text("docs/report 1.txt", "contents");
    const auto env = environment();
    const std::time_t before = std::time(nullptr);
    const auto moved = SystemTrash::moveToTrash(item, env);
    const std::time_t after = std::time(nullptr);
    ASSERT_TRUE(moved) << moved.error().message;

    EXPECT_EQ(*moved, homeTrash() / "files" / "report 1.txt");
    EXPECT_FALSE(entryExists(item));
    EXPECT_EQ(readFile(*moved), "contents");
    const std::string info = readFile(homeTrash() / "info" / "report 1.txt.trashinfo");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(info, match, std::regex("\\[Trash Info\\]\nPath=(.*)\nDeletionDate=(.*)\n")))
        << info;
    EXPECT_EQ(match[1].str(), SystemTrash::encodeTrashInfoPath(item.string()));
    struct tm local {};
    ASSERT_NE(::strptime(match[2].str().c_str(), "%Y-%m-%dT%H:%M:%S", &local), nullptr) << match[2];
    local.tm_isdst = -1;
    const std::time_t deleted = std::mktime(&local);
    EXPECT_GE(deleted, before - 1);
    EXPECT_LE(deleted, after + 1);

    const auto back = SystemTrash::moveExclusively(moved->string(), item.string(), env);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(readFile(item), "contents");
    EXPECT_TRUE(namesIn(homeTrash() / "files").empty());
    EXPECT_TRUE(namesIn(homeTrash() / "info").empty());
}

TEST_F(SystemTrashTest, FolderGoesWholeAndComesBackWhole) {
    home.text("project/src/main.cpp", "int main() {}");
    home.file("project/build/out.o", 4096);
    const auto env = environment();
    const auto moved = SystemTrash::moveToTrash(home.path("project"), env);
    ASSERT_TRUE(moved) << moved.error().message;
    EXPECT_EQ(readFile(*moved / "src/main.cpp"), "int main() {}");
    ASSERT_TRUE(SystemTrash::moveExclusively(moved->string(), home.path("project").string(), env));
    EXPECT_EQ(fs::file_size(home.path("project/build/out.o")), 4096u);
    EXPECT_TRUE(namesIn(homeTrash() / "info").empty());
}

// A folder moved with a disk mounted inside takes the mount along, and emptying the Trash then
// deletes that disk's files: a mount at the item or below it refuses the move, by whole path parts.
TEST_F(SystemTrashTest, AnItemWithAMountAtOrBelowItStaysWhereItIs) {
    home.text("app/data/games/save", "s");
    home.text("app/data/other/file", "o");
    home.text("apps/file", "a");
    const auto env = environment({"/", home.path("app/data/games")});
    for (const char* refused : {"app", "app/data", "app/data/games", "app/data/"}) {
        SCOPED_TRACE(refused);
        const auto moved = SystemTrash::moveToTrash(home.path(refused), env);
        ASSERT_FALSE(moved) << "moved to " << moved->string();
        EXPECT_EQ(moved.error().message, SystemTrash::mountedInside);
        EXPECT_TRUE(entryExists(home.path("app/data/games/save")));
        EXPECT_TRUE(namesIn(homeTrash() / "info").empty());
    }
    for (const char* moves : {"app/data/other", "apps"}) {
        SCOPED_TRACE(moves);
        const auto moved = SystemTrash::moveToTrash(home.path(moves), env);
        EXPECT_TRUE(moved) << moved.error().message;
    }
}

// A mount the table shows below the item refuses it, whatever user runs the move: the environment
// read earlier lists no such mount.
TEST_F(SystemTrashTest, AMountTheTableShowsBelowAnItemRefusesIt) {
    home.text("app/data/games/save", "s");
    const fs::path games = fs::canonical(home.path("app/data/games"));
    const MountWatch::Scope mounts(std::make_unique<test::ShownMountTable>(games, [] { return true; }));
    for (const char* refused : {"app", "app/data/games"}) {
        SCOPED_TRACE(refused);
        const auto moved = SystemTrash::moveToTrash(home.path(refused), environment());
        ASSERT_FALSE(moved) << "moved to " << moved->string();
        EXPECT_EQ(moved.error().message, SystemTrash::mountedInside);
        EXPECT_TRUE(entryExists(home.path("app/data/games/save")));
        EXPECT_TRUE(namesIn(homeTrash() / "info").empty());
    }
}

// A disk mounted inside a folder while it moves goes along to the Trash, where emptying it would
// delete that disk's files: the move is checked again right after the rename, and the folder goes
// back with the disk still inside it. Here the table shows the mount once the folder has landed.
TEST_F(SystemTrashTest, AFolderThatAMountReachedWhileItMovedGoesBack) {
    home.text("app/data/own.txt", "own");
    home.folder("data/Trash/files");
    home.folder("data/Trash/info");
    const fs::path landed = fs::canonical(homeTrash() / "files") / "app";
    const MountWatch::Scope mounts(
        std::make_unique<test::ShownMountTable>(landed / "data", [&] { return entryExists(landed); }));
    const auto moved = SystemTrash::moveToTrash(home.path("app"), environment());
    ASSERT_FALSE(moved) << "moved to " << moved->string();
    EXPECT_EQ(moved.error().message, SystemTrash::mountedInside);
    EXPECT_EQ(readFile(home.path("app/data/own.txt")), "own");
    EXPECT_TRUE(namesIn(homeTrash() / "files").empty());
    EXPECT_TRUE(namesIn(homeTrash() / "info").empty());
}

// Renaming a folder that holds a mount into a folder item, right before the item's rename or right
// after it into its new place, brings the mount along without a word from the kernel: a folder's
// table is read again right before and right after its rename, and the folder stays where it is.
TEST_F(SystemTrashTest, AMountARenameBringsIntoAFolderRefusesItWithoutTheKernelsWord) {
    struct Case {
        const char* name;
        bool beforeTheRename; // else once the folder has landed in the Trash
    };
    for (const Case c : {Case{"before the rename", true}, Case{"after the rename", false}}) {
        SCOPED_TRACE(c.name);
        home.text("app/deep/own.txt", "own");
        home.folder("elsewhere/holder/mnt");
        home.folder("data/Trash/files");
        home.folder("data/Trash/info");
        const fs::path app = fs::canonical(home.path("app"));
        const fs::path landed = fs::canonical(homeTrash() / "files") / "app";
        bool brought = false;
        const MountWatch::Scope mounts(std::make_unique<test::ShownMountTable>(
            (c.beforeTheRename ? app : landed) / "deep/holder/mnt",
            [&] { return c.beforeTheRename ? brought : entryExists(landed); },
            test::ShownMountTable::Changes::silent));
        const auto moved =
            SystemTrash::moveToTrash(home.path("app"), environment(), {}, [&](const fs::path&, long) {
                fs::rename(home.path("elsewhere/holder"), home.path("app/deep/holder"));
                brought = true;
                return true;
            });
        ASSERT_FALSE(moved) << "moved to " << moved->string();
        EXPECT_EQ(moved.error().message, SystemTrash::mountedInside);
        EXPECT_EQ(readFile(home.path("app/deep/own.txt")), "own");
        EXPECT_TRUE(entryExists(home.path("app/deep/holder/mnt")));
        EXPECT_TRUE(namesIn(homeTrash() / "files").empty());
        EXPECT_TRUE(namesIn(homeTrash() / "info").empty());
        fs::remove_all(home.path("app"));
    }
}

// A folder that a mount reached while it moved cannot go back when another item took its old name
// meanwhile: it stays in the Trash with its trash info, and the move says so, never that it moved.
TEST_F(SystemTrashTest, AFolderAMountReachedThatCannotGoBackStaysInTheTrashAndSaysSo) {
    home.text("app/data/own.txt", "own");
    home.folder("data/Trash/files");
    home.folder("data/Trash/info");
    const fs::path landed = fs::canonical(homeTrash() / "files") / "app";
    // Once the folder has landed, a mount shows inside it and a file takes its old name.
    const MountWatch::Scope mounts(std::make_unique<test::ShownMountTable>(landed / "data", [&] {
        if (!entryExists(landed))
            return false;
        if (!entryExists(home.path("app")))
            home.text("app", "taken");
        return true;
    }));
    fs::path reserved;
    const auto moved =
        SystemTrash::moveToTrash(home.path("app"), environment(), {}, [&](const fs::path& place, long) {
            reserved = place;
            return true;
        });
    ASSERT_FALSE(moved) << "reported as moved to " << moved->string();
    EXPECT_EQ(moved.error().message, SystemTrash::mountedInsideInTrash);
    EXPECT_EQ(reserved, homeTrash() / "files/app");
    EXPECT_EQ(readFile(homeTrash() / "files/app/data/own.txt"), "own");
    EXPECT_TRUE(entryExists(homeTrash() / "info/app.trashinfo"));
    EXPECT_EQ(readFile(home.path("app")), "taken");
}

// A disk mounted on a file after the move first read the table and right before its rename: only
// the poll made then sees it, since after the rename the mount is no longer at the item's place.
TEST_F(SystemTrashTest, AMountMadeOnAFileRightBeforeItsRenameRefusesIt) {
    const auto item = home.text("docs/disk.img", "image");
    bool mounted = false;
    const MountWatch::Scope mounts(
        std::make_unique<test::ShownMountTable>(fs::canonical(item), [&] { return mounted; }));
    const auto moved = SystemTrash::moveToTrash(item, environment(), {}, [&](const fs::path&, long) {
        mounted = true;
        return true;
    });
    ASSERT_FALSE(moved) << "moved to " << moved->string();
    EXPECT_EQ(moved.error().message, SystemTrash::mountedInside);
    EXPECT_EQ(readFile(item), "image");
    EXPECT_TRUE(namesIn(homeTrash() / "files").empty());
    EXPECT_TRUE(namesIn(homeTrash() / "info").empty());
}

// The program's own moves are no activity of the user's: the folder an item leaves, and the one
// it comes back to, keep their times, unless someone changed the folder while the move went on.
TEST_F(SystemTrashTest, TheFolderAnItemLeavesOrReturnsToKeepsItsTimes) {
    const auto env = environment();
    const auto project = home.folder("project");
    home.text("project/node_modules/a/index.js", "x");
    const timespec old[2] = {{1'500'000'000, 250}, {1'500'000'000, 500}};
    const auto setOld = [&] { ASSERT_EQ(::utimensat(AT_FDCWD, project.c_str(), old, 0), 0); };
    const auto modified = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(project.c_str(), &st), 0);
        return std::pair{st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    };
    const std::pair<time_t, long> oldTime{old[1].tv_sec, old[1].tv_nsec};
    setOld();
    const auto moved = SystemTrash::moveToTrash(project / "node_modules", env);
    ASSERT_TRUE(moved) << moved.error().message;
    EXPECT_EQ(modified(), oldTime);
    ASSERT_TRUE(SystemTrash::moveOutOfTrash(moved->string(), (project / "node_modules").string(), env, {}));
    EXPECT_TRUE(entryExists(project / "node_modules/a/index.js"));
    EXPECT_EQ(modified(), oldTime);

    // A file written into the folder while the move went on is the user's change: it stays.
    const auto again =
        SystemTrash::moveToTrash(project / "node_modules", env, {}, [&](const fs::path&, long) {
            std::ofstream(project / "notes.txt") << "mine";
            return true;
        });
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_NE(modified(), oldTime);
}

// Someone changes the folder after the move first read its times and before it could put them
// back: the move then gives it no times of its own, and the folder keeps what happened to it last
// (here the move's rename), never the times read before it.
TEST_F(SystemTrashTest, AFolderChangedWhileTheMoveWentOnGetsNoTimesPutBack) {
    const auto env = environment();
    const auto project = home.folder("project");
    home.text("project/node_modules/a/index.js", "x");
    const timespec old[2] = {{1'500'000'000, 250}, {1'500'000'000, 500}};
    ASSERT_EQ(::utimensat(AT_FDCWD, project.c_str(), old, 0), 0);
    // Another program writes into the folder and sets its times, between the move's reads.
    const timespec touched[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
    const time_t started = std::time(nullptr);
    const auto moved =
        SystemTrash::moveToTrash(project / "node_modules", env, {}, [&](const fs::path&, long) {
            std::ofstream(project / "notes.txt") << "mine";
            return ::utimensat(AT_FDCWD, project.c_str(), touched, 0) == 0;
        });
    ASSERT_TRUE(moved) << moved.error().message;
    struct stat st {};
    ASSERT_EQ(::stat(project.c_str(), &st), 0);
    EXPECT_GE(st.st_mtim.tv_sec, started);
    EXPECT_TRUE(entryExists(project / "notes.txt"));
}

TEST_F(SystemTrashTest, SameNamesGetFreshNamesAndKeepTheirOwnOrigins) {
    const auto env = environment();
    // An item already in files/ without its info still holds its name, and so does an info
    // file without its item: neither is ever overwritten.
    home.file("data/Trash/files/b.txt", 1);
    home.text("data/Trash/info/c.txt.trashinfo", "orphan");
    struct Case {
        const char* item;
        const char* trashName;
    };
    const Case cases[] = {
        {"one/a.txt", "a.txt"},         {"two/a.txt", "a.2.txt"}, {"three/a.txt", "a.3.txt"},
        {"one/notes", "notes"},         {"two/notes", "notes.2"}, {"one/.profile", ".profile"},
        {"two/.profile", ".profile.2"}, {"one/b.txt", "b.2.txt"}, {"one/c.txt", "c.2.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const auto item = home.text(c.item, c.item);
        const auto moved = SystemTrash::moveToTrash(item, env);
        ASSERT_TRUE(moved) << moved.error().message;
        EXPECT_EQ(*moved, homeTrash() / "files" / c.trashName);
        EXPECT_EQ(readFile(*moved), c.item);
        const std::string info = readFile(homeTrash() / "info" / (std::string(c.trashName) + ".trashinfo"));
        EXPECT_NE(info.find("\nPath=" + SystemTrash::encodeTrashInfoPath(item.string()) + "\n"),
                  std::string::npos)
            << info;
    }
    EXPECT_FALSE(entryExists(homeTrash() / "info/b.txt.trashinfo"));
    EXPECT_EQ(readFile(homeTrash() / "info/c.txt.trashinfo"), "orphan");

    // Putting back one of the same-named items leaves the others' info alone.
    ASSERT_TRUE(SystemTrash::moveExclusively((homeTrash() / "files/a.2.txt").string(),
                                             home.path("two/a.txt").string(), env));
    EXPECT_EQ(namesIn(homeTrash() / "info"),
              (std::vector<std::string>{".profile.2.trashinfo", ".profile.trashinfo", "a.3.txt.trashinfo",
                                        "a.txt.trashinfo", "b.2.txt.trashinfo", "c.2.txt.trashinfo",
                                        "c.txt.trashinfo", "notes.2.trashinfo", "notes.trashinfo"}));
    EXPECT_FALSE(entryExists(homeTrash() / "info/a.2.txt.trashinfo"));
    EXPECT_TRUE(entryExists(homeTrash() / "info/a.txt.trashinfo"));
    EXPECT_TRUE(entryExists(homeTrash() / "info/a.3.txt.trashinfo"));
}

TEST_F(SystemTrashTest, LongNamesAreShortenedToFitTheirInfoName) {
    const std::string longName = std::string(250, 'n') + ".txt";
    const auto env = environment();
    for (int round = 0; round < 2; ++round) {
        const auto item = home.text("round" + std::to_string(round) + "/" + longName, "x");
        const auto moved = SystemTrash::moveToTrash(item, env);
        ASSERT_TRUE(moved) << moved.error().message;
        const std::string name = moved->filename().string();
        EXPECT_LE(name.size() + std::string(".trashinfo").size(), 255u);
        EXPECT_TRUE(name.ends_with(round == 0 ? "n.txt" : "n.2.txt")) << name;
        EXPECT_TRUE(entryExists(homeTrash() / "info" / (name + ".trashinfo")));
    }
}

TEST_F(SystemTrashTest, LinkIsTrashedAsTheLinkNeverItsTarget) {
    home.text("target/file.txt", "kept");
    home.text("target/folder/inner.txt", "kept too");
    struct Case {
        const char* target;
        const char* link;
    };
    const Case cases[] = {
        {"../target/file.txt", "links/to-file"},
        {"../target/folder", "links/to-folder"},
        {"../target/missing", "links/dangling"},
    };
    const auto env = environment();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const auto link = home.symlink(c.target, c.link);
        const auto moved = SystemTrash::moveToTrash(link, env);
        ASSERT_TRUE(moved) << moved.error().message;
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(*moved)));
        EXPECT_EQ(fs::read_symlink(*moved), c.target);
        EXPECT_FALSE(entryExists(link));
    }
    EXPECT_EQ(readFile(home.path("target/file.txt")), "kept");
    EXPECT_EQ(readFile(home.path("target/folder/inner.txt")), "kept too");
    EXPECT_EQ(namesIn(homeTrash() / "files"), (std::vector<std::string>{"dangling", "to-file", "to-folder"}));
}

TEST_F(SystemTrashTest, VolumeTrashRoundTripOnASecondFileSystem) {
    if (!test::canDropPrivileges())
        GTEST_SKIP() << test::needsAnotherUserReason;
    struct Case {
        const char* name;
        std::function<void(test::TempTree&)> prepare;
        const char* trash; // relative to the volume's top folder
    };
    const std::string uid = std::to_string(::getuid());
    const Case cases[] = {
        {"no shared Trash", [](test::TempTree&) {}, ".Trash-$uid"},
        {"sticky shared Trash", [](test::TempTree& v) { v.folder(".Trash", 01777); }, ".Trash/$uid"},
        {"shared Trash without the sticky bit", [](test::TempTree& v) { v.folder(".Trash", 0777); },
         ".Trash-$uid"},
        {"shared Trash that is a link",
         [](test::TempTree& v) {
             v.folder("elsewhere", 01777);
             v.symlink("elsewhere", ".Trash");
         },
         ".Trash-$uid"},
        {"shared Trash whose user folder is another user's",
         [&](test::TempTree& v) {
             v.folder(".Trash", 01777);
             const auto own = v.folder(".Trash/" + uid, 0700);
             ASSERT_EQ(::chown(own.c_str(), test::unprivilegedUid(), test::unprivilegedGid()), 0);
         },
         ".Trash-$uid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto volume = secondVolume(home.root());
        if (!volume)
            GTEST_SKIP() << "no second file system (/dev/shm on another device) to trash on";
        c.prepare(*volume);
        std::string trashName = c.trash;
        trashName.replace(trashName.find("$uid"), 4, uid);
        const fs::path trash = volume->root() / trashName;
        const auto env = environment({"/", "/dev/shm", volume->root()});

        const auto item = volume->text("dir/a b.txt", "on the second volume");
        const auto moved = SystemTrash::moveToTrash(item, env);
        ASSERT_TRUE(moved) << moved.error().message;
        EXPECT_EQ(*moved, trash / "files" / "a b.txt");
        EXPECT_EQ(readFile(*moved), "on the second volume");
        // On a volume the path is relative to its top folder, so it survives another mount point.
        const std::string info = readFile(trash / "info" / "a b.txt.trashinfo");
        EXPECT_NE(info.find("\nPath=dir/a%20b.txt\n"), std::string::npos) << info;
        EXPECT_FALSE(entryExists(home.path("data/Trash")));
        EXPECT_FALSE(entryExists(volume->path("elsewhere/" + uid)));
        EXPECT_EQ(SystemTrash::trashFolder(volume->path("dir"), env), trash / "files");

        ASSERT_TRUE(SystemTrash::moveExclusively(moved->string(), item.string(), env));
        EXPECT_EQ(readFile(item), "on the second volume");
        EXPECT_TRUE(namesIn(trash / "info").empty());
    }
}

TEST_F(SystemTrashTest, WithoutAUsableTrashTheItemStaysWhereItIs) {
    // The home Trash is a link to a folder elsewhere: never written through.
    home.folder("elsewhere");
    home.symlink("../elsewhere", "data/Trash");
    const auto linked = home.text("docs/a.txt", "a");
    const auto env = environment();
    const auto outcome = SystemTrash::moveToTrash(linked, env);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, FileManagerError::Kind::noTrash);
    EXPECT_TRUE(entryExists(linked));
    EXPECT_TRUE(namesIn(home.path("elsewhere")).empty());

    // A volume no mount point covers has no Trash to use.
    if (const auto volume = secondVolume(home.root())) {
        const auto item = volume->text("b.txt", "b");
        const auto stranded = SystemTrash::moveToTrash(item, environment({}));
        ASSERT_FALSE(stranded);
        EXPECT_EQ(stranded.error().kind, FileManagerError::Kind::noTrash);
        EXPECT_TRUE(entryExists(item));
        EXPECT_EQ(namesIn(volume->root()), std::vector<std::string>{"b.txt"});
    }
}

TEST_F(SystemTrashTest, MissingItemIsNotFoundAndMakesNoTrash) {
    const auto missing = SystemTrash::moveToTrash(home.path("nothing-here"), environment());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, FileManagerError::Kind::notFound);
    EXPECT_EQ(missing.error().code, ENOENT);
    EXPECT_FALSE(entryExists(home.path("data")));
}

TEST_F(SystemTrashTest, FailedMoveTakesItsTrashInfoBack) {
    // The folder holding the Trash cannot go into it: the kernel refuses with EINVAL, and that
    // is reported, never retried as a plain rename.
    home.folder("data/Trash/files");
    home.folder("data/Trash/info");
    const auto failed = SystemTrash::moveToTrash(home.path("data"), environment());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, FileManagerError::Kind::failed);
    EXPECT_EQ(failed.error().code, EINVAL);
    EXPECT_TRUE(namesIn(homeTrash() / "info").empty());
    EXPECT_TRUE(namesIn(homeTrash() / "files").empty());
}

TEST_F(SystemTrashTest, PathsWithANulByteAreRefusedBeforeAnythingMoves) {
    // Cut at the NUL, each path would name another, existing item.
    const auto item = home.text("docs/a.txt", "a");
    const std::string cut = home.path("docs").string() + std::string(1, '\0') + "/a.txt";
    const auto env = environment();

    const auto trashed = SystemTrash::moveToTrash(cut, env);
    ASSERT_FALSE(trashed);
    EXPECT_EQ(trashed.error().code, EINVAL);

    const std::string elsewhere = home.path("elsewhere").string() + std::string(1, '\0') + "/a.txt";
    EXPECT_EQ(SystemTrash::moveExclusively(item.string(), elsewhere, env),
              std::unexpected(ExclusiveMoveError::failed(EINVAL)));
    EXPECT_EQ(SystemTrash::moveExclusively(cut, home.path("moved").string(), env),
              std::unexpected(ExclusiveMoveError::failed(EINVAL)));

    EXPECT_EQ(readFile(item), "a");
    EXPECT_FALSE(entryExists(home.path("elsewhere")));
    EXPECT_FALSE(entryExists(home.path("moved")));
    EXPECT_FALSE(entryExists(homeTrash()));
}

namespace {

// A volume Trash on the temporary folder's own file system: no home Trash, the tree's root as
// the only mount point, so $topdir is the tree's root.
class VolumeTrashTest : public ::testing::Test {
protected:
    TrashEnvironment environment() const { return {{}, {volume.root()}, ::getuid()}; }
    fs::path privateTrash() const { return volume.path(".Trash-" + std::to_string(::getuid())); }
    fs::path sharedTrash() const { return volume.path(".Trash/" + std::to_string(::getuid())); }

    test::TempTree volume;
};

void giveAway(const fs::path& path) {
    ASSERT_EQ(::chown(path.c_str(), test::unprivilegedUid(), test::unprivilegedGid()), 0);
}

} // namespace

TEST_F(VolumeTrashTest, TrashFoldersOthersCouldWriteIntoAreRefused) {
    struct Case {
        const char* name;
        std::function<void(test::TempTree&, const std::string& trash)> prepare;
        bool needsRoot = false;
    };
    const Case cases[] = {
        {.name = "a Trash anyone may write into",
         .prepare = [](test::TempTree& v, const std::string& t) { v.folder(t, 0777); }},
        {.name = "a Trash the group may write into",
         .prepare = [](test::TempTree& v, const std::string& t) { v.folder(t, 0770); }},
        {.name = "files/ made by another user",
         .prepare =
             [](test::TempTree& v, const std::string& t) {
                 v.folder(t, 0700);
                 giveAway(v.folder(t + "/files", 0700));
             },
         .needsRoot = true},
        {.name = "info/ made by another user",
         .prepare =
             [](test::TempTree& v, const std::string& t) {
                 v.folder(t, 0700);
                 v.folder(t + "/files", 0700);
                 giveAway(v.folder(t + "/info", 0700));
             },
         .needsRoot = true},
        {.name = "info/ anyone may write into",
         .prepare =
             [](test::TempTree& v, const std::string& t) {
                 v.folder(t, 0700);
                 v.folder(t + "/files", 0700);
                 v.folder(t + "/info", 0777);
             }},
    };
    for (const bool home : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (home ? " (home Trash)" : " (volume Trash)"));
            if (c.needsRoot && ::geteuid() != 0)
                continue;
            test::TempTree tree;
            const std::string trash = home ? "data/Trash" : ".Trash-" + std::to_string(::getuid());
            c.prepare(tree, trash);
            const TrashEnvironment env = home ? TrashEnvironment{tree.path("data"), {tree.root()}, ::getuid()}
                                              : TrashEnvironment{{}, {tree.root()}, ::getuid()};
            const auto item = tree.text("docs/a.txt", "a");
            const auto moved = SystemTrash::moveToTrash(item, env);
            ASSERT_FALSE(moved) << "moved to " << moved->string();
            EXPECT_EQ(moved.error().kind, FileManagerError::Kind::noTrash);
            EXPECT_TRUE(entryExists(item));
            EXPECT_FALSE(entryExists(tree.path(trash + "/files/a.txt")));
        }
    }
}

TEST_F(VolumeTrashTest, EveryTrashOfTheUserOnTheVolumeCounts) {
    const auto env = environment();
    const auto older = volume.text("docs/old.txt", "old");
    const auto first = SystemTrash::moveToTrash(older, env);
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(*first, privateTrash() / "files/old.txt");

    // Once a sticky .Trash appears, new items go to .Trash/$uid; the older one stays put.
    volume.folder(".Trash", 01777);
    const auto newer = volume.text("docs/new.txt", "new");
    const auto second = SystemTrash::moveToTrash(newer, env);
    ASSERT_TRUE(second) << second.error().message;
    EXPECT_EQ(*second, sharedTrash() / "files/new.txt");

    EXPECT_EQ(SystemTrash::trashFolders(volume.path("docs"), env),
              (std::vector<fs::path>{sharedTrash() / "files", privateTrash() / "files"}));
    EXPECT_EQ(SystemTrash::trashFolder(volume.path("docs"), env), sharedTrash() / "files");
    EXPECT_TRUE(SystemTrash::isDirectlyInTrash(*first, env));
    EXPECT_TRUE(SystemTrash::isDirectlyInTrash(*second, env));
    EXPECT_FALSE(SystemTrash::isDirectlyInTrash(volume.path("docs"), env));

    // Putting the older item back clears its trash info in the Trash it lies in.
    ASSERT_TRUE(SystemTrash::moveExclusively(first->string(), older.string(), env));
    EXPECT_FALSE(entryExists(privateTrash() / "info/old.txt.trashinfo"));
    EXPECT_TRUE(entryExists(sharedTrash() / "info/new.txt.trashinfo"));
}

// The whole Trash folder renamed away and made anew while a stretch of items holds it (as
// `mv Trash Trash.old; mkdir Trash`), between two items or right before an item's rename: the item
// goes into the Trash now at that path, found and checked again, or stays where it is; nothing new
// lands in the folder renamed away, where nothing would find it.
TEST_F(VolumeTrashTest, ATrashFolderReplacedMeanwhileIsFoundAndCheckedAgain) {
    const std::string uid = std::to_string(::getuid());
    struct Trash {
        const char* name;
        bool home = false;        // the home Trash, else a volume's
        bool sharedTrash = false; // the volume holds a sticky .Trash
        std::string path;         // relative to the tree
        std::string fallback;     // where items go when the Trash made anew fails its checks
    };
    const Trash trashes[] = {
        {.name = "the home Trash", .home = true, .path = "data/Trash"},
        {.name = "the volume's own Trash", .path = ".Trash-" + uid},
        {.name = "the user's folder in the shared Trash",
         .sharedTrash = true,
         .path = ".Trash/" + uid,
         .fallback = ".Trash-" + uid},
    };
    enum class When { betweenTwoItems, rightBeforeTheRename, rightBeforeEveryRename };
    struct Replacement {
        const char* name;
        When when;
        mode_t mode = 0700; // of the Trash made anew
    };
    const Replacement replacements[] = {
        {.name = "between two items", .when = When::betweenTwoItems},
        {.name = "right before the item's rename", .when = When::rightBeforeTheRename},
        {.name = "between two items, made anew open to all", .when = When::betweenTwoItems, .mode = 0777},
        {.name = "right before every rename", .when = When::rightBeforeEveryRename},
    };
    for (const auto& trash : trashes) {
        for (const auto& replacement : replacements) {
            SCOPED_TRACE(std::string(trash.name) + ", replaced " + replacement.name);
            test::TempTree tree;
            if (trash.sharedTrash)
                tree.folder(".Trash", 01777);
            // A Trash the first move makes is looked for again anyway; one found is held.
            for (const char* folder : {"", "/files", "/info"})
                tree.folder(trash.path + folder, 0700);
            const TrashEnvironment env = trash.home
                                             ? TrashEnvironment{tree.path("data"), {tree.root()}, ::getuid()}
                                             : TrashEnvironment{{}, {tree.root()}, ::getuid()};
            const SystemTrash::HeldFolders held;
            const auto first = SystemTrash::moveToTrash(tree.text("docs/first.txt", "1"), env);
            ASSERT_TRUE(first) << first.error().message;
            ASSERT_EQ(*first, tree.path(trash.path + "/files/first.txt"));

            std::vector<fs::path> renamedAway;
            const auto replace = [&] {
                const fs::path current = tree.path(trash.path);
                renamedAway.push_back(current.string() + ".old" + std::to_string(renamedAway.size() + 1));
                fs::rename(current, renamedAway.back());
                ASSERT_EQ(::mkdir(current.c_str(), 0700), 0);
                ASSERT_EQ(::chmod(current.c_str(), replacement.mode), 0);
            };
            if (replacement.when == When::betweenTwoItems)
                replace();
            const SystemTrash::Reserve reserve = [&](const fs::path&, long) {
                if (replacement.when == When::rightBeforeEveryRename ||
                    (replacement.when == When::rightBeforeTheRename && renamedAway.empty()))
                    replace();
                return true;
            };
            const auto item = tree.text("docs/second.txt", "2");
            const auto moved = SystemTrash::moveToTrash(item, env, {}, reserve);

            std::string landing = replacement.mode == 0700 ? trash.path : trash.fallback;
            if (replacement.when == When::rightBeforeEveryRename)
                landing.clear();
            if (landing.empty()) {
                ASSERT_FALSE(moved) << "moved to " << moved->string();
                EXPECT_EQ(moved.error().kind, FileManagerError::Kind::noTrash);
                EXPECT_EQ(readFile(item), "2");
            } else {
                ASSERT_TRUE(moved) << moved.error().message;
                const fs::path landed = tree.path(landing);
                EXPECT_EQ(*moved, landed / "files/second.txt");
                EXPECT_EQ(readFile(*moved), "2");
                EXPECT_FALSE(entryExists(item));
                EXPECT_TRUE(entryExists(landed / "info/second.txt.trashinfo"));
                // Put back from where the move said it lies.
                EXPECT_TRUE(SystemTrash::moveOutOfTrash(moved->string(), item.string(), env, {}));
                EXPECT_FALSE(entryExists(landed / "info/second.txt.trashinfo"));
            }
            // Only the first item lies in the Trash renamed away; a later one renamed away holds nothing.
            ASSERT_FALSE(renamedAway.empty());
            for (std::size_t i = 0; i < renamedAway.size(); ++i) {
                SCOPED_TRACE(renamedAway[i].string());
                EXPECT_EQ(namesIn(renamedAway[i] / "files"),
                          i == 0 ? std::vector<std::string>{"first.txt"} : std::vector<std::string>{});
                EXPECT_EQ(namesIn(renamedAway[i] / "info"),
                          i == 0 ? std::vector<std::string>{"first.txt.trashinfo"}
                                 : std::vector<std::string>{});
            }
        }
    }
}

TEST_F(SystemTrashTest, TheTrashsOwnFoldersAreNeverTrashed) {
    const auto env = environment();
    const auto keep = SystemTrash::moveToTrash(home.text("docs/keep.txt", "k"), env);
    ASSERT_TRUE(keep) << keep.error().message;
    home.folder("data/Trash/info/nested");
    const char* refused[] = {"data/Trash/info", "data/Trash/files", "data/Trash",
                             "data/Trash/info/keep.txt.trashinfo", "data/Trash/info/nested"};
    for (const char* relative : refused) {
        SCOPED_TRACE(relative);
        const auto moved = SystemTrash::moveToTrash(home.path(relative), env);
        ASSERT_FALSE(moved) << "moved to " << moved->string();
        EXPECT_TRUE(entryExists(home.path(relative)));
    }
    EXPECT_TRUE(entryExists(homeTrash() / "info/keep.txt.trashinfo"));
    EXPECT_TRUE(entryExists(*keep));
}

TEST_F(SystemTrashTest, NamesOfContinuationBytesOnlyStillFindATrashName) {
    const std::string name(255, '\x80');
    const auto item = home.text("odd/" + name, "x");
    const auto moved = SystemTrash::moveToTrash(item, environment());
    ASSERT_TRUE(moved) << moved.error().message;
    EXPECT_FALSE(moved->filename().empty());
    EXPECT_EQ(readFile(*moved), "x");
    EXPECT_TRUE(entryExists(homeTrash() / "info" / (moved->filename().string() + ".trashinfo")));
}

TEST_F(SystemTrashTest, AFreeNameIsFoundHoweverManyItemsShareTheName) {
    // Ten thousand and one names already taken: the numbered tries alone would run out.
    const fs::path info = home.folder("data/Trash/info", 0700);
    home.folder("data/Trash/files", 0700);
    home.folder("data/Trash", 0700);
    for (int n = 1; n <= 10001; ++n) {
        const std::string taken = n == 1 ? "cache.trashinfo" : "cache." + std::to_string(n) + ".trashinfo";
        std::ofstream(info / taken) << "taken";
    }
    const auto moved = SystemTrash::moveToTrash(home.folder("project/cache"), environment());
    ASSERT_TRUE(moved) << moved.error().message;
    EXPECT_TRUE(moved->filename().string().starts_with("cache.")) << *moved;
    EXPECT_TRUE(entryExists(info / (moved->filename().string() + ".trashinfo")));
}

TEST_F(SystemTrashTest, PutBackWithATrailingSlashRemovesTheTrashInfo) {
    const auto env = environment();
    home.text("work/dir/a.txt", "a");
    const auto moved = SystemTrash::moveToTrash(home.path("work/dir"), env);
    ASSERT_TRUE(moved) << moved.error().message;
    ASSERT_TRUE(SystemTrash::moveExclusively(moved->string() + "/", home.path("work/dir").string(), env));
    EXPECT_EQ(readFile(home.path("work/dir/a.txt")), "a");
    EXPECT_TRUE(namesIn(homeTrash() / "info").empty());
}

TEST_F(SystemTrashTest, ALinkAnywhereOnTheWayIsNeverFollowed) {
    // Items are named by the scan's real paths: a link on the way was put there since, and leads
    // to another item of the same name.
    const auto env = environment();
    const auto other = home.text("other/docs/a.txt", "someone else's");
    home.symlink(home.path("other").string(), "linked");
    home.folder("work");
    home.symlink(home.path("other/docs").string(), "work/docs");
    for (const auto& path : {home.path("linked/docs/a.txt"), home.path("work/docs/a.txt")}) {
        SCOPED_TRACE(path.string());
        const auto moved = SystemTrash::moveToTrash(path, env);
        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error().code, ELOOP);
        EXPECT_EQ(readFile(other), "someone else's");
    }
    // Moving back refuses a link on the way to the destination the same way.
    const auto mine = home.text("mine/b.txt", "b");
    const auto trashed = SystemTrash::moveToTrash(mine, env);
    ASSERT_TRUE(trashed) << trashed.error().message;
    const auto back =
        SystemTrash::moveOutOfTrash(trashed->string(), home.path("work/docs/b.txt").string(), env, {});
    ASSERT_FALSE(back);
    EXPECT_EQ(back.error().code, ELOOP);
    EXPECT_TRUE(entryExists(*trashed));
    EXPECT_FALSE(entryExists(home.path("other/docs/b.txt")));
}

TEST_F(SystemTrashTest, AChangeBetweenTheExaminationAndTheRenameRefusesTheMove) {
    const auto item = home.text("docs/a.txt", "mine");
    // The caller's check is the last moment before the rename that the test can reach; a change
    // made there (here only the change time moves) must still stop the move.
    const auto moved = SystemTrash::moveToTrash(item, environment(), [&](const struct stat&) {
        ::chmod(item.c_str(), 0600);
        return true;
    });
    ASSERT_FALSE(moved);
    EXPECT_TRUE(entryExists(item));
    EXPECT_TRUE(namesIn(homeTrash() / "files").empty());
    EXPECT_TRUE(namesIn(homeTrash() / "info").empty());

    const auto refused =
        SystemTrash::moveToTrash(item, environment(), [](const struct stat&) { return false; });
    ASSERT_FALSE(refused);
    EXPECT_TRUE(entryExists(item));
}

TEST_F(SystemTrashTest, PuttingBackTakesOnlyWhatLiesDirectlyInATrashOfTheUser) {
    const auto env = environment();
    const auto trashed = SystemTrash::moveToTrash(home.text("docs/a.txt", "a"), env);
    ASSERT_TRUE(trashed) << trashed.error().message;
    const auto outside = home.text("outside/secret.txt", "not in any Trash");
    home.folder("files");
    const auto lookalike = home.text("files/secret.txt", "a folder named files");
    struct Case {
        const char* name;
        fs::path source;
    };
    const Case cases[] = {
        {"a file outside any Trash", outside},
        {"a folder that is only named files", lookalike},
        {"a name in the Trash followed by more", *trashed / ".." / ".." / ".." / "outside" / "secret.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto moved =
            SystemTrash::moveOutOfTrash(c.source.string(), home.path("restored.txt").string(), env, {});
        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error().message, SystemTrash::notInTrash);
        EXPECT_FALSE(entryExists(home.path("restored.txt")));
    }
    EXPECT_TRUE(entryExists(outside));
    ASSERT_TRUE(SystemTrash::moveOutOfTrash(trashed->string(), home.path("restored.txt").string(), env, {}));
    EXPECT_EQ(readFile(home.path("restored.txt")), "a");
    EXPECT_TRUE(namesIn(homeTrash() / "info").empty());
}

TEST_F(SystemTrashTest, HeldFoldersStillRefuseTheTrashsOwnFoldersMadeMeanwhile) {
    const auto env = environment();
    const SystemTrash::HeldFolders held;
    // The first move makes the home Trash; the items after it must know it as the Trash.
    const auto keep = SystemTrash::moveToTrash(home.text("docs/keep.txt", "k"), env);
    ASSERT_TRUE(keep) << keep.error().message;
    home.folder("data/Trash/info/nested");
    for (const char* relative : {"data/Trash/info", "data/Trash/files", "data/Trash",
                                 "data/Trash/info/keep.txt.trashinfo", "data/Trash/info/nested"}) {
        SCOPED_TRACE(relative);
        const auto moved = SystemTrash::moveToTrash(home.path(relative), env);
        ASSERT_FALSE(moved) << "moved to " << moved->string();
        EXPECT_TRUE(entryExists(home.path(relative)));
    }
    const auto next = SystemTrash::moveToTrash(home.text("docs/next.txt", "n"), env);
    ASSERT_TRUE(next) << next.error().message;
    EXPECT_EQ(*next, homeTrash() / "files/next.txt");
    EXPECT_TRUE(entryExists(*keep));
}

TEST_F(SystemTrashTest, HeldFoldersAreCheckedAgainForEveryItem) {
    const auto env = environment();
    ASSERT_TRUE(SystemTrash::moveToTrash(home.text("docs/first.txt", "1"), env));
    struct Case {
        const char* name;
        const char* folder;
        mode_t opened;
        bool moveOut; // put an item back rather than move one in
    };
    const Case cases[] = {
        {"files/ anyone may write into, moving in", "data/Trash/files", 0777, false},
        {"info/ the group may write into, moving in", "data/Trash/info", 0770, false},
        {"files/ anyone may write into, putting back", "data/Trash/files", 0777, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SystemTrash::HeldFolders held;
        const auto before = SystemTrash::moveToTrash(home.text("docs/before.txt", "b"), env);
        ASSERT_TRUE(before) << before.error().message;
        ASSERT_TRUE(
            SystemTrash::moveOutOfTrash(before->string(), home.path("docs/before.txt").string(), env, {}));
        const auto waiting = SystemTrash::moveToTrash(home.text("docs/waiting.txt", "w"), env);
        ASSERT_TRUE(waiting) << waiting.error().message;

        // Someone opens a held folder to others between two items of the same stretch.
        ASSERT_EQ(::chmod(home.path(c.folder).c_str(), c.opened), 0);
        if (c.moveOut) {
            const auto back = SystemTrash::moveOutOfTrash(waiting->string(),
                                                          home.path("docs/waiting.txt").string(), env, {});
            EXPECT_FALSE(back);
            EXPECT_TRUE(entryExists(*waiting));
        } else {
            const auto item = home.text("docs/after.txt", "a");
            const auto moved = SystemTrash::moveToTrash(item, env);
            ASSERT_FALSE(moved) << "moved to " << moved->string();
            EXPECT_EQ(moved.error().kind, FileManagerError::Kind::noTrash);
            EXPECT_TRUE(entryExists(item));
        }
        ASSERT_EQ(::chmod(home.path(c.folder).c_str(), 0700), 0);
        ASSERT_TRUE(
            SystemTrash::moveOutOfTrash(waiting->string(), home.path("docs/waiting.txt").string(), env, {}));
        fs::remove(home.path("docs/after.txt"));
    }
}

TEST_F(SystemTrashTest, AHeldFolderSwappedForALinkNeverLeadsToAnotherItem) {
    const auto env = environment();
    home.text("docs/a.txt", "a");
    const auto mine = home.text("docs/b.txt", "mine");
    const auto other = home.text("elsewhere/b.txt", "not mine");
    const SystemTrash::HeldFolders held;
    ASSERT_TRUE(SystemTrash::moveToTrash(home.path("docs/a.txt"), env));
    // Between two items of the stretch the folder is moved away and a link takes its name.
    fs::rename(home.path("docs"), home.path("moved"));
    fs::create_directory_symlink(home.path("elsewhere"), home.path("docs"));
    // The held folder is the one the item was in: the item itself goes, never the other.
    const auto moved = SystemTrash::moveToTrash(mine, env);
    ASSERT_TRUE(moved) << moved.error().message;
    EXPECT_EQ(readFile(*moved), "mine");
    EXPECT_FALSE(entryExists(home.path("moved/b.txt")));
    EXPECT_EQ(readFile(other), "not mine");
}

// The Trash's files/ or info/ renamed away and made anew while a stretch of items holds them (as
// `mv files files.old; mkdir files`): the items after go into the Trash as it is now, never into
// the folder renamed away, where nothing would find them.
TEST_F(SystemTrashTest, AHeldFilesOrInfoFolderReplacedMeanwhileIsOpenedAgain) {
    for (const std::string replaced : {"files", "info"}) {
        SCOPED_TRACE(replaced);
        const fs::path data = home.path("data-" + replaced);
        const TrashEnvironment env{data, {"/"}, ::getuid()};
        const fs::path trash = data / "Trash";
        home.folder("data-" + replaced + "/Trash/files");
        home.folder("data-" + replaced + "/Trash/info");
        const SystemTrash::HeldFolders held;
        const auto first = SystemTrash::moveToTrash(home.text("docs-" + replaced + "/first.txt", "1"), env);
        ASSERT_TRUE(first) << first.error().message;
        fs::rename(trash / replaced, trash / (replaced + ".old"));
        ASSERT_EQ(::mkdir((trash / replaced).c_str(), 0700), 0);

        const auto second = SystemTrash::moveToTrash(home.text("docs-" + replaced + "/second.txt", "2"), env);
        ASSERT_TRUE(second) << second.error().message;
        EXPECT_EQ(*second, trash / "files/second.txt");
        EXPECT_EQ(readFile(trash / "files/second.txt"), "2");
        EXPECT_TRUE(entryExists(trash / "info/second.txt.trashinfo"));
        EXPECT_FALSE(entryExists(trash / (replaced + ".old") / "second.txt"));
        EXPECT_FALSE(entryExists(trash / (replaced + ".old") / "second.txt.trashinfo"));
        // The item moved into the new folder comes back from it.
        EXPECT_TRUE(SystemTrash::moveOutOfTrash(
            second->string(), home.path("docs-" + replaced + "/second.txt").string(), env, {}));
        EXPECT_FALSE(entryExists(trash / "info/second.txt.trashinfo"));
    }
}

// Where the file system refuses exclusive renames (NFS, 9p and many FUSE file systems answer
// EINVAL), a file still goes to the Trash and comes back as the same file, by a link and an
// unlink, and a folder by a rename over an empty folder made for it, never replacing anything.
TEST_F(SystemTrashTest, WithoutExclusiveRenamesFilesAndFoldersMoveAndReplaceNothing) {
    const auto env = environment();
    const auto inodeOf = [](const fs::path& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    home.text("kept/project/src/main.c", "int main;");
    const auto keptFolder = SystemTrash::moveToTrash(home.path("kept/project"), env);
    ASSERT_TRUE(keptFolder) << keptFolder.error().message;

    const test::RefusedRenameFlags refusal;
    const auto file = home.text("docs/a.txt", "a");
    const ino_t inode = inodeOf(file);
    const auto moved = SystemTrash::moveToTrash(file, env);
    ASSERT_TRUE(moved) << moved.error().message;
    EXPECT_GT(refusal.refused(), 0);
    EXPECT_FALSE(entryExists(file));
    EXPECT_EQ(inodeOf(*moved), inode);
    EXPECT_TRUE(entryExists(homeTrash() / "info/a.txt.trashinfo"));
    // Its old name taken meanwhile: nothing replaces it, and the copy stays in the Trash.
    home.text("docs/a.txt", "new");
    const auto taken = SystemTrash::moveOutOfTrash(moved->string(), file.string(), env, {});
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().kind, ExclusiveMoveError::Kind::destinationExists);
    EXPECT_EQ(readFile(file), "new");
    EXPECT_EQ(inodeOf(*moved), inode);
    fs::remove(file);
    ASSERT_TRUE(SystemTrash::moveOutOfTrash(moved->string(), file.string(), env, {}));
    EXPECT_EQ(inodeOf(file), inode);
    EXPECT_FALSE(entryExists(*moved));
    EXPECT_FALSE(entryExists(homeTrash() / "info/a.txt.trashinfo"));
    const auto again = SystemTrash::moveToTrash(file, env);
    ASSERT_TRUE(again) << again.error().message;
    ASSERT_TRUE(SystemTrash::moveExclusively(again->string(), file.string(), env));
    EXPECT_EQ(inodeOf(file), inode);

    // A folder goes as the same folder, passes over a name taken in the Trash, and comes back.
    home.text("work/project/src/main.c", "int main;");
    const ino_t folderInode = inodeOf(home.path("work/project"));
    const auto folder = SystemTrash::moveToTrash(home.path("work/project"), env);
    ASSERT_TRUE(folder) << folder.error().message;
    EXPECT_EQ(*folder, homeTrash() / "files/project.2");
    EXPECT_EQ(inodeOf(*folder), folderInode);
    EXPECT_FALSE(entryExists(home.path("work/project")));
    EXPECT_EQ(readFile(*keptFolder / "src/main.c"), "int main;") << "the Trash's own project is kept";
    EXPECT_TRUE(entryExists(homeTrash() / "info/project.2.trashinfo"));
    // Its old name taken by an empty folder meanwhile: that folder is not replaced.
    fs::create_directories(home.path("work/project"));
    const auto refused =
        SystemTrash::moveOutOfTrash(folder->string(), home.path("work/project").string(), env, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ExclusiveMoveError::Kind::destinationExists);
    EXPECT_TRUE(fs::is_empty(home.path("work/project")));
    EXPECT_EQ(inodeOf(*folder), folderInode);
    fs::remove(home.path("work/project"));
    ASSERT_TRUE(SystemTrash::moveOutOfTrash(folder->string(), home.path("work/project").string(), env, {}));
    EXPECT_EQ(inodeOf(home.path("work/project")), folderInode);
    EXPECT_EQ(readFile(home.path("work/project/src/main.c")), "int main;");
    EXPECT_EQ(namesIn(homeTrash() / "files"), std::vector<std::string>{"project"});
    EXPECT_EQ(namesIn(homeTrash() / "info"), std::vector<std::string>{"project.trashinfo"});

    // Where the disk makes no empty folder for it to move over, a folder stays whole and says why.
    const test::ChosenLinkFaults faults([](const test::LinkStep& step) {
        return step.kind == test::LinkStep::Kind::mkdir && step.from.starts_with("project")
                   ? test::LinkFault{.action = test::LinkFault::Action::fail, .error = ENOSYS}
                   : test::LinkFault{};
    });
    const auto stays = SystemTrash::moveToTrash(home.path("work/project"), env);
    ASSERT_FALSE(stays);
    EXPECT_EQ(stays.error().message, SystemTrash::folderNeedsExclusiveRename);
    EXPECT_EQ(readFile(home.path("work/project/src/main.c")), "int main;");
    EXPECT_EQ(namesIn(homeTrash() / "files"), std::vector<std::string>{"project"});
    EXPECT_EQ(namesIn(homeTrash() / "info"), std::vector<std::string>{"project.trashinfo"});
}

// Where the empty folder a folder moves over cannot be made for a reason the disk gives in its own
// words, the folder stays whole on its way into the Trash and out of it, and the error is that
// reason in the system's words: nothing says the disk cannot move a folder.
TEST_F(SystemTrashTest, WithoutExclusiveRenamesAFolderWhosePlaceholderCannotBeMadeSaysWhy) {
    using Kind = FileManagerError::Kind;
    struct Case {
        const char* what;
        int error;
        const char* text;
        Kind toTrash;
    };
    const Case cases[] = {
        {.what = "the disk is full",
         .error = ENOSPC,
         .text = "No space left on device",
         .toTrash = Kind::failed},
        {.what = "the quota is used up",
         .error = EDQUOT,
         .text = "Disk quota exceeded",
         .toTrash = Kind::failed},
        {.what = "no right to write there",
         .error = EACCES,
         .text = "Permission denied",
         .toTrash = Kind::permissionDenied},
        {.what = "not permitted there",
         .error = EPERM,
         .text = "Operation not permitted",
         .toTrash = Kind::permissionDenied},
        {.what = "the folder holds all the folders it can",
         .error = EMLINK,
         .text = "Too many links",
         .toTrash = Kind::failed},
        {.what = "the disk fails", .error = EIO, .text = "Input/output error", .toTrash = Kind::failed},
        {.what = "the folder was removed on the disk's server",
         .error = ESTALE,
         .text = "Stale file handle",
         .toTrash = Kind::failed},
        {.what = "the disk's server is gone",
         .error = ENOTCONN,
         .text = "Transport endpoint is not connected",
         .toTrash = Kind::failed},
        {.what = "the name is too long for the disk",
         .error = ENAMETOOLONG,
         .text = "File name too long",
         .toTrash = Kind::failed},
    };
    const auto env = environment();
    int folders = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string work = "work" + std::to_string(folders++);
        home.text(work + "/project/src/main.c", "int main;");
        home.text(work + "/trashed/src/main.c", "int trashed;");
        const auto trashed = SystemTrash::moveToTrash(home.path(work + "/trashed"), env);
        ASSERT_TRUE(trashed) << trashed.error().message;
        const auto files = namesIn(homeTrash() / "files");
        const auto infos = namesIn(homeTrash() / "info");

        const test::RefusedRenameFlags refusal;
        const test::ChosenLinkFaults faults([&](const test::LinkStep& step) {
            return step.kind == test::LinkStep::Kind::mkdir &&
                           (step.from == "project" || step.from == "trashed")
                       ? test::LinkFault{.action = test::LinkFault::Action::fail, .error = c.error}
                       : test::LinkFault{};
        });
        const auto toTrash = SystemTrash::moveToTrash(home.path(work + "/project"), env);
        ASSERT_FALSE(toTrash);
        EXPECT_EQ(toTrash.error().message, c.text);
        EXPECT_EQ(toTrash.error().code, c.error);
        EXPECT_EQ(toTrash.error().kind, c.toTrash);
        const auto back =
            SystemTrash::moveExclusively(trashed->string(), home.path(work + "/trashed").string(), env);
        ASSERT_FALSE(back);
        EXPECT_EQ(back.error().message, c.text);
        EXPECT_EQ(back.error().code, c.error);
        EXPECT_EQ(back.error().kind, ExclusiveMoveError::Kind::failed);

        EXPECT_EQ(readFile(home.path(work + "/project/src/main.c")), "int main;");
        EXPECT_EQ(readFile(*trashed / "src/main.c"), "int trashed;");
        EXPECT_FALSE(entryExists(home.path(work + "/trashed")));
        EXPECT_EQ(namesIn(homeTrash() / "files"), files);
        EXPECT_EQ(namesIn(homeTrash() / "info"), infos);
    }
}

// In a home reached through a link the trash info names an item as the user spells the home, as
// the desktop's own Trash client writes it; the program's own put back goes by the item's real path.
TEST(SystemTrashLinkedHome, TheTrashInfoSpellsTheHomeAsTheUserDoes) {
    test::HomeThroughALink home;
    const TrashEnvironment current = TrashEnvironment::current();
    EXPECT_EQ(current.home, home.real);
    EXPECT_EQ(current.namedHome, home.named);
    const fs::path real(home.real);
    const TrashEnvironment env{real / ".local/share", {"/"}, ::getuid(), real, home.named};
    struct Case {
        fs::path item;
        std::string path; // as the trash info names it
    };
    const Case cases[] = {
        {home.tree.text("var/homes/u/docs/a b.txt", "a"), home.named + "/docs/a b.txt"},
        {home.tree.text("var/homes/u-other/b.txt", "b"),
         fs::canonical(home.tree.path("var/homes/u-other/b.txt")).string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.string());
        const fs::path item = fs::canonical(c.item);
        const auto moved = SystemTrash::moveToTrash(item, env);
        ASSERT_TRUE(moved) << moved.error().message;
        const std::string info =
            readFile(real / ".local/share/Trash/info" / (moved->filename().string() + ".trashinfo"));
        EXPECT_NE(info.find("\nPath=" + SystemTrash::encodeTrashInfoPath(c.path) + "\n"), std::string::npos)
            << info;
        ASSERT_TRUE(SystemTrash::moveOutOfTrash(moved->string(), item.string(), env, {}));
        EXPECT_TRUE(entryExists(item));
    }
}

// A folder's clean stopped between making the empty folder it moves over in the Trash and its
// rename leaves that folder beside its trash info: settling removes it there only, and only empty.
TEST_F(SystemTrashTest, SettlingRemovesOnlyAnEmptyFolderAtATrashNameItsInfoHolds) {
    struct Case {
        const char* what;
        std::function<void()> make;
        bool removed;
    };
    const fs::path trash = homeTrash();
    const auto info = [&] { home.text("data/Trash/info/project.trashinfo", "[Trash Info]\n"); };
    const Case cases[] = {
        {"an empty folder with its info",
         [&] {
             fs::create_directories(trash / "files/project");
             info();
         },
         true},
        {"an empty folder without an info", [&] { fs::create_directories(trash / "files/project"); }, false},
        {"a folder with an entry",
         [&] {
             home.text("data/Trash/files/project/mine", "mine");
             info();
         },
         false},
        {"a file",
         [&] {
             home.text("data/Trash/files/project", "");
             info();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(trash);
        fs::create_directories(trash / "files");
        fs::create_directories(trash / "info");
        ::chmod(trash.c_str(), 0700);
        c.make();
        const auto dropped = dropTrashPlaceholder(trash / "files/project", environment());
        ASSERT_TRUE(dropped);
        EXPECT_EQ(*dropped, c.removed);
        EXPECT_EQ(entryExists(trash / "files/project"), !c.removed);
    }
    // An empty folder outside the Trash stays, even beside what looks like an info.
    home.text("elsewhere/info/project.trashinfo", "[Trash Info]\n");
    fs::create_directories(home.path("elsewhere/files/project"));
    const auto outside = dropTrashPlaceholder(home.path("elsewhere/files/project"), environment());
    ASSERT_TRUE(outside);
    EXPECT_FALSE(*outside);
    EXPECT_TRUE(entryExists(home.path("elsewhere/files/project")));
}

// A move without exclusive renames stopped between its link and its unlink leaves one file under
// two names, one in the Trash. Only that second name goes, with its info, and only while both
// names still are one file; a put back onto the item's own second name finishes, with or without
// exclusive renames.
TEST_F(SystemTrashTest, OnlyASecondNameOfTheSameFileLeavesTheTrash) {
    const auto env = environment();
    const auto inodeOf = [](const fs::path& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    enum class Act { drop, putBack, putBackWithoutExclusiveRenames };
    struct Case {
        const char* name;
        Act act;
        // Makes what lies at the other name, given the Trash copy; the answer is the file number the
        // history recorded.
        std::function<ino_t(const fs::path& copy, const fs::path& other)> make;
        bool oneName; // the Trash name and its info went
    };
    const auto secondName = [&](const fs::path& copy, const fs::path& other) {
        fs::create_hard_link(copy, other);
        return inodeOf(copy);
    };
    const Case cases[] = {
        {"the same file under a second name", Act::drop, secondName, true},
        {"a put back onto the item's second name", Act::putBack, secondName, true},
        {"the same without exclusive renames", Act::putBackWithoutExclusiveRenames, secondName, true},
        {"another file of the same contents", Act::drop,
         [&](const fs::path& copy, const fs::path& other) {
             fs::copy_file(copy, other);
             fs::create_hard_link(copy, home.path("elsewhere/" + copy.filename().string()));
             return inodeOf(copy);
         },
         false},
        {"a put back onto another file of the same contents", Act::putBack,
         [&](const fs::path& copy, const fs::path& other) {
             fs::copy_file(copy, other);
             return inodeOf(copy);
         },
         false},
        {"a link to the copy", Act::drop,
         [&](const fs::path& copy, const fs::path& other) {
             fs::create_symlink(copy, other);
             fs::create_hard_link(copy, home.path("elsewhere/" + copy.filename().string()));
             return inodeOf(copy);
         },
         false},
        {"the same file, but not the one the history recorded", Act::drop,
         [&](const fs::path& copy, const fs::path& other) {
             fs::create_hard_link(copy, other);
             return inodeOf(copy) + 1;
         },
         false},
    };
    home.folder("elsewhere");
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "item" + std::to_string(round++) + ".txt";
        const auto item = home.text("docs/" + name, "contents");
        const auto copy = SystemTrash::moveToTrash(item, env);
        ASSERT_TRUE(copy) << copy.error().message;
        const fs::path info = homeTrash() / "info" / (copy->filename().string() + ".trashinfo");
        const ino_t recorded = c.make(*copy, item);
        const ino_t kept = inodeOf(item);

        if (c.act == Act::drop) {
            const auto dropped = SystemTrash::dropSecondName(*copy, item, recorded, env);
            ASSERT_TRUE(dropped) << systemErrorText(dropped.error());
            EXPECT_EQ(*dropped, c.oneName);
        } else {
            std::optional<test::RefusedRenameFlags> refusal;
            if (c.act == Act::putBackWithoutExclusiveRenames)
                refusal.emplace();
            const auto back = SystemTrash::moveOutOfTrash(copy->string(), item.string(), env, {});
            EXPECT_EQ(back.has_value(), c.oneName);
            if (!back) {
                EXPECT_EQ(back.error().kind, ExclusiveMoveError::Kind::destinationExists);
            }
        }
        EXPECT_EQ(inodeOf(item), kept) << "the name outside the Trash stays as it was";
        EXPECT_EQ(entryExists(*copy), !c.oneName);
        EXPECT_EQ(entryExists(info), !c.oneName);
    }
}

// What a stop left beside a Trash entry: its hidden retiring name, marked with the mover's mark, as
// a second name of the item kept elsewhere. It goes only under that mark and only from a files/
// folder of the user's own; the entry's info goes with it only once the Trash name is gone too.
TEST_F(SystemTrashTest, AHiddenTrashNameGoesOnlyMarkedAndItsInfoOnlyWithTheTrashName) {
    const auto env = environment();
    struct Case {
        const char* name;
        bool trashNameStays;
        const char* mark;
        bool othersMayWriteFiles;
        bool hiddenGoes;
    };
    const Case cases[] = {
        {"the Trash name gone", false, "row", false, true},
        {"the Trash name still there", true, "row", false, true},
        {"no mark", false, "", false, false},
        {"another mark", false, "another row", false, false},
        {"a files/ folder others may write into", false, "row", true, false},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = home.text("docs/item" + std::to_string(round++) + ".txt", "contents");
        const auto copy = SystemTrash::moveToTrash(item, env);
        ASSERT_TRUE(copy) << copy.error().message;
        const fs::path info = homeTrash() / "info" / (copy->filename().string() + ".trashinfo");
        const fs::path hidden = retiringName(copy->string(), "row");
        fs::create_hard_link(*copy, hidden);
        fs::create_hard_link(*copy, item);
        struct stat facts {};
        ASSERT_EQ(::lstat(item.c_str(), &facts), 0);
        if (!c.trashNameStays)
            fs::remove(*copy);
        if (c.othersMayWriteFiles)
            fs::permissions(homeTrash() / "files", fs::perms::all);

        const auto dropped = SystemTrash::dropRetiredTrashName(*copy, item, facts.st_ino, c.mark, env);
        fs::permissions(homeTrash() / "files", fs::perms::owner_all);
        ASSERT_TRUE(dropped) << systemErrorText(dropped.error());
        EXPECT_EQ(*dropped, c.hiddenGoes);
        EXPECT_EQ(entryExists(hidden), !c.hiddenGoes);
        EXPECT_EQ(entryExists(*copy), c.trashNameStays);
        EXPECT_EQ(entryExists(info), c.trashNameStays || !c.hiddenGoes) << "the info of an item in the Trash";
        EXPECT_TRUE(entryExists(item));
        fs::remove(hidden);
        fs::remove(*copy);
        fs::remove(info);
    }
}

TEST_F(SystemTrashTest, HeldFoldersPutBackOnlyWhatLiesDirectlyInATrashOfTheUser) {
    const auto env = environment();
    std::vector<fs::path> trashed;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        const auto moved = SystemTrash::moveToTrash(home.text(std::string("docs/") + name, name), env);
        ASSERT_TRUE(moved) << moved.error().message;
        trashed.push_back(*moved);
    }
    home.folder("files");
    const auto lookalike = home.text("files/secret.txt", "a folder named files");
    home.folder("back");
    const SystemTrash::HeldFolders held;
    for (const auto& item : trashed) {
        const fs::path destination = home.path("back") / item.filename();
        const auto back = SystemTrash::moveOutOfTrash(item.string(), destination.string(), env, {});
        ASSERT_TRUE(back) << back.error().message;
        EXPECT_EQ(readFile(destination), item.filename().string());
    }
    EXPECT_TRUE(namesIn(homeTrash() / "files").empty());
    EXPECT_TRUE(namesIn(homeTrash() / "info").empty());
    const auto moved =
        SystemTrash::moveOutOfTrash(lookalike.string(), home.path("back/secret.txt").string(), env, {});
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().message, SystemTrash::notInTrash);
    EXPECT_TRUE(entryExists(lookalike));
}

TEST(SystemTrashInfo, PathIsPercentEncodedByteByByte) {
    struct Case {
        std::string path;
        const char* encoded;
    };
    const Case cases[] = {
        {"/home/u/plain-name_1.0~", "/home/u/plain-name_1.0~"},
        {"/home/u/a b/100%", "/home/u/a%20b/100%25"},
        {"/home/u/caf\xC3\xA9", "/home/u/caf%C3%A9"},
        {"/home/u/bad\xFF"
         "byte",
         "/home/u/bad%FFbyte"},
        {"/home/u/new\nline", "/home/u/new%0Aline"},
        {"/home/u/#?&=+", "/home/u/%23%3F%26%3D%2B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(SystemTrash::encodeTrashInfoPath(c.path), c.encoded);
    }
}

class ExclusiveMoveTest : public SystemTrashTest {};

TEST_F(ExclusiveMoveTest, NeverReplacesWhatIsThere) {
    struct Case {
        const char* name;
        std::function<fs::path(test::TempTree&)> destination;
    };
    const Case cases[] = {
        {"a file", [](test::TempTree& t) { return t.text("taken/file", "theirs"); }},
        {"an empty folder", [](test::TempTree& t) { return t.folder("taken/empty"); }},
        {"a folder with items",
         [](test::TempTree& t) {
             t.text("taken/full/x", "theirs");
             return t.path("taken/full");
         }},
        {"a dangling link", [](test::TempTree& t) { return t.symlink("nowhere", "taken/link"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = home.text(std::string("mine/") + c.name, "mine");
        const auto destination = c.destination(home);
        const auto before = namesIn(destination.parent_path());
        const auto moved = SystemTrash::moveExclusively(source.string(), destination.string(), environment());
        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error(), ExclusiveMoveError::destinationExists());
        EXPECT_EQ(readFile(source), "mine");
        EXPECT_EQ(namesIn(destination.parent_path()), before);
    }
    EXPECT_EQ(readFile(home.path("taken/file")), "theirs");
    EXPECT_EQ(readFile(home.path("taken/full/x")), "theirs");
}

TEST_F(ExclusiveMoveTest, MissingSourceIsNotFound) {
    const auto moved =
        SystemTrash::moveExclusively(home.path("gone").string(), home.path("there").string(), environment());
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error(), ExclusiveMoveError::notFound());
}

TEST_F(ExclusiveMoveTest, PutBackIntoARemovedFolderIsNotAVanishedItem) {
    const auto env = environment();
    const auto item = home.text("gone-folder/a.txt", "a");
    const auto moved = SystemTrash::moveToTrash(item, env);
    ASSERT_TRUE(moved) << moved.error().message;
    fs::remove_all(home.path("gone-folder"));

    const auto back = SystemTrash::moveExclusively(moved->string(), item.string(), env);
    ASSERT_FALSE(back);
    EXPECT_EQ(back.error(), ExclusiveMoveError::failed(ENOENT));
    EXPECT_EQ(back.error().message, "No such file or directory");
    EXPECT_EQ(readFile(*moved), "a");
    EXPECT_TRUE(entryExists(homeTrash() / "info/a.txt.trashinfo"));
}

TEST_F(ExclusiveMoveTest, AcrossVolumesIsOtherVolume) {
    const auto volume = secondVolume(home.root());
    if (!volume)
        GTEST_SKIP() << "no second file system (/dev/shm on another device) to move across";
    const auto source = volume->text("a.txt", "a");
    const auto moved =
        SystemTrash::moveExclusively(source.string(), home.path("a.txt").string(), environment());
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error(), ExclusiveMoveError::otherVolume());
    EXPECT_TRUE(entryExists(source));
    EXPECT_FALSE(entryExists(home.path("a.txt")));
}

TEST_F(ExclusiveMoveTest, SourceInAFolderWithoutWritePermissionFailsWithItsErrno) {
    if (!test::canDropPrivileges())
        GTEST_SKIP() << test::needsAnotherUserReason;
    const auto source = home.text("locked/a.txt", "a");
    home.folder("open", 0777);
    const auto destination = home.path("open/a.txt");
    const auto env = environment();
    const int status = test::runAsUnprivileged([&] {
        const auto moved = SystemTrash::moveExclusively(source.string(), destination.string(), env);
        if (moved)
            return 1;
        if (moved.error() != ExclusiveMoveError::failed(EACCES))
            return 2;
        return moved.error().message == "Permission denied" ? 0 : 3;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(entryExists(source));
    EXPECT_FALSE(entryExists(destination));
}

// The held folders' scope asked from another file than the one that keeps its thread-local, as an
// optimised build compiles it.
TEST(SystemTrashHeldFolders, AScopesFoldersAreAskedFromAnyFile) {
    test::expectCurrentAskedFromAnotherFile<SystemTrash::HeldFolders>();
}

} // namespace kelvarin
