#include "tests/Cleanup/CleanupFixture.h"

#include "Cleanup/PendingResolver.h"
#include "Cleanup/TrashEmptier.h"
#include "Cleanup/TrashListedEraser.h"
#include "Cleanup/TrashReader.h"
#include "FileSystemPrimitives/PathNormalisation.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "tests/Support/MountNamespace.h"
#include "tests/Support/PassThroughFuse.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string_view>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Trash folders written as another client writes them: the item in files/, its .trashinfo in info/.
struct TrashFixture {
    test::TempTree tree;

    fs::path folder(const std::string& trash) { return tree.folder(trash + "/files", 0700); }
    fs::path put(const std::string& trash, const std::string& name, const std::string& contents,
                 const std::string& originalPath = "relative/path") {
        info(trash, name, originalPath);
        return tree.text(trash + "/files/" + name, contents);
    }
    void info(const std::string& trash, const std::string& name, const std::string& originalPath) {
        tree.folder(trash + "/info", 0700);
        tree.text(trash + "/info/" + name + ".trashinfo",
                  "[Trash Info]\nPath=" + originalPath + "\nDeletionDate=2026-05-09T06:13:20\n");
    }
    // The history item we would have recorded for an item moved to `path`.
    static HistoryItem ours(const fs::path& path, std::string original = "/home/u/x") {
        HistoryItem item;
        item.id = Uuid::random();
        item.originalPath = std::move(original);
        item.trashPath = path.string();
        item.status = ItemStatus::trashed;
        item.sourceModule = "QZ-05";
        const auto measured = FileIdentityReader().measure(path.string());
        EXPECT_TRUE(measured && *measured);
        if (measured && *measured)
            item.identity = (*measured)->identity;
        return item;
    }
    static TrashReader reader(std::vector<TrashFolder> folders) {
        TrashReader reader;
        reader.volumes = [folders] { return folders; };
        reader.locator.mountedOverride = [](const std::string& uuid) { return uuid != "GONE"; };
        return reader;
    }
};

std::vector<std::string> names(const TrashVolume& volume) {
    std::vector<std::string> out;
    for (const TrashEntry& entry : volume.entries)
        out.push_back(entry.name);
    return out;
}

TEST(TrashReader, ListsEntriesInNameOrderAndMatchesOursByIdentity) {
    TrashFixture f;
    const fs::path files = f.folder("home");
    const fs::path a = f.put("home", "a.txt", "mine");
    f.put("home", "Zeta", "other");
    f.put("home", "a.txt_1", "mine"); // another client's second "a.txt": same bytes, another file
    f.info("home", "no-item", "/gone");
    f.tree.text("home/files/no-info", "an item without its info");
    f.tree.text("home/files/.DS_Store", "x");
    f.tree.text("home/files/.localized", "x");
    f.tree.text("home/files/\xc3\xa9t\xc3\xa9", "NFC"); // "été": after "Zeta" and "a.txt"
    f.tree.text("home/files/e\xcc\x81", "NFD");         // "é" decomposed: ordered as "é", not "e"
    const fs::path renamed = f.put("home", "renamed", "ours, renamed in the Trash");
    HistoryItem first = f.ours(a);
    HistoryItem twin = first; // the same identity recorded later: the first owns
    twin.id = Uuid::random();
    HistoryItem moved = f.ours(renamed);
    moved.trashPath = (files / "original-name").string();
    HistoryItem noTrashPath = f.ours(a);
    noTrashPath.trashPath.reset();
    const TrashSnapshot snapshot =
        f.reader({{"Home", files.string(), true}}).read({noTrashPath, first, twin, moved});
    ASSERT_EQ(snapshot.volumes.size(), 1u);
    const TrashVolume& volume = snapshot.volumes[0];
    EXPECT_EQ(volume.access, TrashVolume::Access::readable);
    EXPECT_EQ(volume.trashPath, files.string());
    EXPECT_EQ(names(volume), (std::vector<std::string>{"Zeta", "a.txt", "a.txt_1", "no-info", "renamed",
                                                       "e\xcc\x81", "\xc3\xa9t\xc3\xa9"}));
    EXPECT_EQ(volume.entries[1].owner, first);
    EXPECT_EQ(volume.entries[1].path, a.string());
    for (std::size_t i : {0u, 2u, 3u, 5u, 6u})
        EXPECT_EQ(volume.entries[i].owner, std::nullopt) << volume.entries[i].name;
    EXPECT_EQ(volume.entries[4].owner, moved);
    EXPECT_TRUE(snapshot.waiting.empty()); // the twin's volume is mounted: it is nowhere
    EXPECT_TRUE(snapshot.recorded.empty());
}

TEST(TrashReader, AnItemChangedSinceItWasMovedIsNeverOurs) {
    TrashFixture f;
    const fs::path files = f.folder("home");
    const fs::path grown = f.put("home", "grown", "before");
    const fs::path touched = f.put("home", "touched", "same size");
    const HistoryItem grownItem = f.ours(grown), touchedItem = f.ours(touched);
    std::ofstream(grown, std::ios::app) << " and after";
    f.tree.setModificationTime("home/files/touched", 1'000'000);
    const auto snapshot = f.reader({{"Home", files.string(), true}}).read({grownItem, touchedItem});
    ASSERT_EQ(snapshot.volumes[0].entries.size(), 2u);
    EXPECT_EQ(snapshot.volumes[0].entries[0].owner, std::nullopt);
    EXPECT_EQ(snapshot.volumes[0].entries[1].owner, std::nullopt);
}

TEST(TrashReader, EveryFolderOnceDeniedOnesWithWhatTheHistoryRecordedThere) {
    TrashFixture f;
    const fs::path own = f.folder("vol/.Trash-0");
    const fs::path shared = f.folder("vol/.Trash/0");
    f.put("vol/.Trash-0", "older", "from before the sticky .Trash");
    f.put("vol/.Trash/0", "newer", "after it");
    const fs::path refused = f.folder("refused/.Trash-0");
    const fs::path kept = f.put("refused/.Trash-0", "kept", "x");
    HistoryItem inRefused = f.ours(kept);
    HistoryItem waiting = inRefused;
    waiting.id = Uuid::random();
    waiting.identity.volumeUUID = "GONE";
    waiting.trashPath = "/media/gone/.Trash-0/files/w";
    HistoryItem restored = inRefused;
    restored.status = ItemStatus::restored;
    // A refused folder written with a trailing separator and through "." still names the folder.
    HistoryItem throughDot = inRefused;
    throughDot.id = Uuid::random();
    throughDot.trashPath = (refused.parent_path() / "./files/other").string();
    const auto snapshot = f.reader({{"Refused", refused.string() + "/", false},
                                    {"Vol", shared.string(), true},
                                    {"Vol", own.string(), true},
                                    {"Again", own.string(), true},
                                    {"Gone", f.tree.path("missing/files").string(), true}})
                              .read({inRefused, waiting, restored, throughDot});
    ASSERT_EQ(snapshot.volumes.size(), 3u); // the folder given twice once; the missing one not at all
    EXPECT_EQ(snapshot.volumes[0].access, TrashVolume::Access::denied);
    EXPECT_TRUE(snapshot.volumes[0].unsafe); // refused by the checks, not for a permission
    EXPECT_FALSE(snapshot.volumes[1].unsafe);
    EXPECT_TRUE(snapshot.volumes[0].entries.empty());
    EXPECT_EQ(names(snapshot.volumes[1]), std::vector<std::string>{"newer"});
    EXPECT_EQ(names(snapshot.volumes[2]), std::vector<std::string>{"older"});
    EXPECT_EQ(snapshot.volumes[2].name, "Vol");
    EXPECT_EQ(snapshot.recorded, (std::vector<HistoryItem>{inRefused, throughDot}));
    EXPECT_EQ(snapshot.waiting, std::vector<HistoryItem>{waiting});
}

TEST(TrashReader, SizesCountBlocksFoldersWholeAndLinksAsThemselves) {
    TrashFixture f;
    const fs::path files = f.folder("home");
    f.tree.file("home/files/dir/one", 100'000);
    f.tree.file("home/files/dir/sub/two", 50'000);
    f.tree.file("home/files/big", 300'000);
    f.tree.symlink("/", "home/files/root-link");
    f.tree.file("home/files/empty", 0);
    const auto snapshot = f.reader({{"Home", files.string(), true}}).read({});
    ASSERT_EQ(names(snapshot.volumes[0]), (std::vector<std::string>{"big", "dir", "empty", "root-link"}));
    const auto& entries = snapshot.volumes[0].entries;
    EXPECT_GE(entries[0].bytes, 300'000);
    EXPECT_TRUE(entries[1].isDirectory);
    EXPECT_GE(entries[1].bytes, 150'000);
    EXPECT_EQ(entries[2].bytes, 0);
    EXPECT_FALSE(entries[3].isDirectory);
    EXPECT_LT(entries[3].bytes, 100'000); // the link, not what it names
    EXPECT_EQ(entries[1].bytes, measureTrashEntry(entries[1].path, true));
    EXPECT_EQ(entries[0].bytes, measureTrashEntry(entries[0].path, false));
    EXPECT_EQ(measureTrashEntry(f.tree.path("home/files/nothing").string(), false), 0);
}

// A folder of ours is counted on the walk that checks its identity, and must come to what a scan of
// it counts: a hard-linked file once, a link as itself, the folders inside by their contents.
TEST(TrashReader, AFolderOfOursSizesAsAScanOfItDoes) {
    TrashFixture f;
    const fs::path files = f.folder("home");
    for (const char* folder : {"home/files/ours", "home/files/theirs"}) {
        f.tree.file(std::string(folder) + "/data", 70'000);
        f.tree.hardLink(std::string(folder) + "/data", std::string(folder) + "/sub/data-again");
        f.tree.file(std::string(folder) + "/sub/deeper/more", 20'000);
        f.tree.symlink("/", std::string(folder) + "/root-link");
    }
    const HistoryItem ours = f.ours(files / "ours");
    const auto snapshot = f.reader({{"Home", files.string(), true}}).read({ours});
    ASSERT_EQ(names(snapshot.volumes[0]), (std::vector<std::string>{"ours", "theirs"}));
    const auto& entries = snapshot.volumes[0].entries;
    EXPECT_EQ(entries[0].owner, ours);
    EXPECT_EQ(entries[1].owner, std::nullopt);
    for (const TrashEntry& entry : entries) {
        SCOPED_TRACE(entry.name);
        EXPECT_TRUE(entry.isDirectory);
        EXPECT_EQ(entry.bytes, measureTrashEntry(entry.path, true));
        EXPECT_GE(entry.bytes, 90'000);
        EXPECT_LT(entry.bytes, 160'000); // the hard-linked file counted once
    }
}

// A folder of thousands of entries is examined in slices side by side: the order, the owners and
// the sizes come out as for any other folder.
TEST(TrashReader, ALargeFolderReadsInNameOrderWithEveryOwnerInPlace) {
    TrashFixture f;
    const fs::path files = f.folder("home");
    std::vector<std::string> expected;
    std::vector<HistoryItem> history;
    for (int i = 0; i < 3'000; ++i) {
        const std::string name = "item-" + std::to_string(i);
        expected.push_back(name);
        f.tree.file("home/files/" + name, 1 + i % 5000);
        if (i % 250 == 7)
            history.push_back(f.ours(files / name));
    }
    std::ranges::sort(expected);
    const auto snapshot = f.reader({{"Home", files.string(), true}}).read(history);
    ASSERT_EQ(names(snapshot.volumes[0]), expected);
    std::size_t owned = 0;
    for (const TrashEntry& entry : snapshot.volumes[0].entries) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.path, (files / entry.name).string());
        EXPECT_EQ(entry.bytes, measureTrashEntry(entry.path, false));
        const auto recorded =
            std::ranges::find(history, std::optional<std::string>(entry.path), &HistoryItem::trashPath);
        if (recorded == history.end()) {
            EXPECT_EQ(entry.owner, std::nullopt);
        } else {
            EXPECT_EQ(entry.owner, *recorded);
            ++owned;
        }
    }
    EXPECT_EQ(owned, history.size());
}

// We moved the folder; now part of it cannot be read. Its identity cannot be checked, so it is not
// ours (never deleted), but it stays listed with what could be counted: the Trash must not read
// empty while it takes space.
TEST(TrashReader, AnEntryThatCannotBeReadStaysAsAnotherItem) {
    if (!test::canDropPrivileges())
        GTEST_SKIP() << test::needsAnotherUserReason;
    if (::getuid() != 0)
        GTEST_SKIP() << "a folder the reader cannot enter needs another user to read as";
    TrashFixture f;
    const fs::path files = f.folder("home");
    f.tree.file("home/files/moved/readable", 100'000);
    f.tree.file("home/files/moved/locked/hidden", 200'000);
    f.tree.file("home/files/plain", 50'000);
    const HistoryItem moved = f.ours(files / "moved");
    for (const char* item :
         {"home", "home/files", "home/files/moved", "home/files/moved/readable", "home/files/plain"})
        ASSERT_EQ(::chown(f.tree.path(item).c_str(), test::unprivilegedUid(), test::unprivilegedGid()), 0);
    ASSERT_EQ(::chmod(f.tree.path("home/files/moved/locked").c_str(), 0700), 0); // root's alone

    const TrashReader reader = f.reader({{"Home", files.string(), true}});
    const int status = test::runAsUnprivileged([&] {
        const TrashSnapshot snapshot = reader.read({moved});
        if (snapshot.volumes.size() != 1 || snapshot.volumes[0].access != TrashVolume::Access::readable)
            return 1;
        const auto& entries = snapshot.volumes[0].entries;
        if (names(snapshot.volumes[0]) != std::vector<std::string>{"moved", "plain"})
            return 2;
        if (entries[0].owner || !entries[0].isDirectory)
            return 3;
        if (entries[0].bytes < 100'000 || entries[0].bytes >= 300'000) // the readable part only
            return 4;
        return entries[1].bytes >= 50'000 ? 0 : 5;
    });
    EXPECT_EQ(status, 0);
    // Read with every right, the same folder is ours.
    const TrashSnapshot whole = reader.read({moved});
    ASSERT_EQ(whole.volumes[0].entries.size(), 2u);
    EXPECT_EQ(whole.volumes[0].entries[0].owner, moved);
    EXPECT_GE(whole.volumes[0].entries[0].bytes, 300'000);
}

TEST(TrashSizeOrder, LargestFirstTiesKeepTheirOrder) {
    std::vector<TrashEntry> entries{
        {.path = "a", .bytes = 5}, {.path = "b", .bytes = 9}, {.path = "c", .bytes = 5}};
    sortBySize(entries);
    EXPECT_EQ(entries[0].path, "b");
    EXPECT_EQ(entries[1].path, "a");
    EXPECT_EQ(entries[2].path, "c");
}

// The folders the reader finds on a volume, and the mover's verdict on each.
TEST(TrashFolders, OnlyFoldersThatExistAndTheVerdictOfTheMoversChecks) {
    if (::getuid() != 0)
        GTEST_SKIP() << "another user's folder needs root to make";
    struct Case {
        const char* name;
        std::function<void(test::TempTree&)> make;
        std::vector<std::pair<std::string, bool>> expected; // path below the volume, passes
    };
    const std::vector<Case> cases{
        {"none", [](test::TempTree&) {}, {}},
        {"private",
         [](test::TempTree& t) { t.folder("vol/.Trash-0/files", 0700); },
         {{".Trash-0/files", true}}},
        {"both kinds on one volume",
         [](test::TempTree& t) {
             t.folder("vol/.Trash", 01777);
             ::chmod(t.path("vol/.Trash").c_str(), 01777);
             t.folder("vol/.Trash/0/files", 0700);
             t.folder("vol/.Trash-0/files", 0700);
         },
         {{".Trash/0/files", true}, {".Trash-0/files", true}}},
        {"a .Trash without its sticky bit",
         [](test::TempTree& t) {
             t.folder("vol/.Trash", 0777);
             ::chmod(t.path("vol/.Trash").c_str(), 0777);
             t.folder("vol/.Trash/0/files", 0700);
         },
         {{".Trash/0/files", false}}},
        {"a .Trash that is a link",
         [](test::TempTree& t) {
             t.folder("elsewhere/0/files", 0700);
             ::chmod(t.path("elsewhere").c_str(), 01777);
             t.symlink(t.path("elsewhere").string(), "vol/.Trash");
         },
         {{".Trash/0/files", false}}},
        {"a .Trash-0 that is a link",
         [](test::TempTree& t) {
             t.folder("elsewhere/files", 0700);
             t.symlink(t.path("elsewhere").string(), "vol/.Trash-0");
         },
         {{".Trash-0/files", false}}},
        {"a group-writable folder",
         [](test::TempTree& t) {
             t.folder("vol/.Trash-0/files", 0770);
             ::chmod(t.path("vol/.Trash-0/files").c_str(), 0770);
         },
         {{".Trash-0/files", false}}},
        {"another user's folder",
         [](test::TempTree& t) {
             t.folder("vol/.Trash-0/files", 0700);
             EXPECT_EQ(::chown(t.path("vol/.Trash-0").c_str(), 65534, 65534), 0);
         },
         {{".Trash-0/files", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempTree tree;
        tree.folder("vol");
        c.make(tree);
        const fs::path volume = tree.path("vol");
        const TrashEnvironment environment{{}, {volume}, 0};
        std::vector<std::pair<std::string, bool>> found;
        for (const TrashFolder& folder : TrashReader::foldersOf(environment))
            found.emplace_back(folder.path.substr(volume.string().size() + 1), folder.passesChecks);
        EXPECT_EQ(found, c.expected);
        // The mover writes only into the folders that pass.
        std::vector<fs::path> passing;
        for (const auto& [path, passes] : c.expected)
            if (passes)
                passing.push_back(volume / path);
        EXPECT_EQ(SystemTrash::trashFolders(volume, environment), passing);
    }
}

TEST(TrashFolders, TheHomeTrashComesFirstAndAFolderReachedTwiceIsReadOnce) {
    test::TempTree tree;
    tree.folder("data/Trash/files", 0700);
    tree.text("data/Trash/files/x", "x");
    const TrashEnvironment environment{tree.path("data"), {tree.root(), tree.root()}, ::getuid()};
    const auto folders = TrashReader::foldersOf(environment);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].path, tree.path("data/Trash/files").string());
    EXPECT_TRUE(folders[0].passesChecks);
    TrashReader reader;
    reader.volumes = [folders] {
        auto twice = folders;
        twice.push_back(folders[0]);
        return twice;
    };
    EXPECT_EQ(reader.read({}).volumes.size(), 1u);
}

// A home on a FUSE disk is entered as everything the program does enters it: the Trash page lists
// the Trash folder at the top of that disk and the one on a disk mounted inside the home, which
// any other FUSE mount would keep it from looking into.
TEST(TrashFolders, TheHomesOwnMountAndADiskInsideItAreLookedInto) {
    if (const std::string unavailable = test::passThroughFuseUnavailable(); !unavailable.empty())
        GTEST_SKIP() << "no FUSE disk can be mounted here: " << unavailable;
    test::TempTree tree;
    const fs::path backing = tree.folder("backing");
    const fs::path mount = tree.folder("mount");
    const int status = test::runOnPassThroughFuse(backing, mount, [&] {
        // Named in the child: a user who is not root is root in the child's own user namespace.
        const std::string own = ".Trash-" + std::to_string(::getuid());
        const fs::path home = mount / "home";
        const auto trashFolder = [](const fs::path& trash) {
            fs::create_directories(trash / "files");
            fs::create_directories(trash / "info");
            ::chmod(trash.c_str(), 0700);
        };
        trashFolder(home / ".local/share/Trash");
        trashFolder(mount / own);
        fs::create_directories(home / "usb");
        if (!test::mountTmpfs(home / "usb"))
            return test::cannotMount;
        trashFolder(home / "usb" / own);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
        std::vector<std::string> paths;
        for (const TrashFolder& folder : TrashReader::mountedVolumes())
            paths.push_back(folder.path);
        for (const fs::path& expected :
             {home / ".local/share/Trash/files", mount / own / "files", home / "usb" / own / "files"})
            EXPECT_EQ(std::ranges::count(paths, expected.string()), 1) << expected;
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    if (status == test::cannotMount)
        GTEST_SKIP() << "no FUSE disk or mount namespace here";
    EXPECT_EQ(status, 0);
}

using test::Disk;

class TrashDeletion : public test::OnEachDisk {
public:
    std::vector<HistoryItem> moveOurs(const std::vector<fs::path>& paths) {
        std::vector<ReviewItem> items;
        for (const fs::path& path : paths)
            items.push_back(itemAt(path));
        SystemTrashMover mover(environment());
        const auto result =
            runner(mover).run(items, [] { return std::vector<RunningApplication>{}; }, {}, {});
        EXPECT_TRUE(result.as<CleanupRunResult::Finished>());
        auto inTrash = store->itemsInTrash();
        EXPECT_TRUE(inTrash.has_value());
        if (inTrash && numbersEachName()) {
            for (const HistoryItem& item : *inTrash) {
                struct stat copy {};
                EXPECT_EQ(::lstat(item.trashPath->c_str(), &copy), 0);
                EXPECT_NE(copy.st_ino, item.identity.inode) << "the disk kept the number: not the row tested";
            }
        }
        return inTrash ? *inTrash : std::vector<HistoryItem>{};
    }
    TrashReader reader() const {
        TrashReader reader;
        reader.locator = locator();
        reader.volumes = [environment = environment()] { return TrashReader::foldersOf(environment); };
        return reader;
    }
    // What the page hands its deletion: every entry listed as ours, with its owner's identity.
    std::map<std::string, FileIdentity> listed(const TrashSnapshot& snapshot) const {
        std::map<std::string, FileIdentity> out;
        for (const TrashVolume& volume : snapshot.volumes)
            for (const TrashEntry& entry : volume.entries)
                if (entry.owner)
                    out.emplace(entry.path, entry.owner->identity);
        return out;
    }
    // The page's deletion for good of the listed entries, as the Trash page makes it.
    TrashDeletionReport deleteFromThePage(const TrashSnapshot& snapshot, const std::vector<Uuid>& ids) {
        TrashListedEraser eraser(listed(snapshot), FileIdentityReader{}, environment());
        return TrashEmptier{*store, eraser, FileIdentityReader{}, locator()}.deleteForGood(ids, tick());
    }
    // Gives `path` the modification time of `like`.
    static void sameTime(const fs::path& path, const fs::path& like) {
        struct stat facts {};
        ASSERT_EQ(::stat(like.c_str(), &facts), 0);
        const struct timespec times[2] = {facts.st_mtim, facts.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
};

INSTANTIATE_TEST_SUITE_P(Disks, TrashDeletion, ::testing::Values(Disk::keepsNumbers, Disk::numbersEachName),
                         test::diskName);

// What a clean moved is listed as ours, checkable, and goes for good from the page with its info,
// recorded deleted; also when the history keeps the Trash path as the mover built it ("//", "/.")
// while the page lists its folders plainly.
TEST_P(TrashDeletion, ListsOursCheckableAndDeletesItWithItsInfoAsRecorded) {
    onDisk([&] {
        for (const char* spelling : {"data", "data//", "./data", "data/."}) {
            SCOPED_TRACE(spelling);
            TrashEnvironment odd = environment();
            odd.dataHome = tree.root().string() + "/" + spelling;
            SystemTrashMover mover(odd);
            const auto moved = runner(mover).run({itemAt(tree.text("docs/a.txt", "mine"))},
                                                 [] { return std::vector<RunningApplication>{}; }, {}, {});
            ASSERT_TRUE(moved.as<CleanupRunResult::Finished>());
            const auto items = *store->itemsInTrash();
            ASSERT_EQ(items.size(), 1u);
            if (std::string_view(spelling) != "data") {
                ASSERT_NE(*items[0].trashPath, normalizedPath(*items[0].trashPath)) << "the path is plain";
            }

            const TrashSnapshot snapshot = reader().read(items);
            ASSERT_EQ(snapshot.volumes.size(), 1u);
            ASSERT_EQ(snapshot.volumes[0].entries.size(), 1u);
            const TrashEntry& entry = snapshot.volumes[0].entries[0];
            EXPECT_EQ(entry.path, normalizedPath(*items[0].trashPath));
            ASSERT_TRUE(entry.owner);
            EXPECT_EQ(entry.owner->id, items[0].id);
            EXPECT_EQ(entry.owner->status, ItemStatus::trashed); // what makes it checkable

            const auto report = deleteFromThePage(snapshot, {items[0].id});
            EXPECT_EQ(report.deleted.size(), 1u);
            EXPECT_TRUE(report.kept.empty());
            EXPECT_FALSE(isPresent(*items[0].trashPath));
            EXPECT_FALSE(isPresent(trashInfo() / "a.txt.trashinfo"));
            EXPECT_EQ(store->item(items[0].id)->status, ItemStatus::deleted);
        }
    });
}

// Another client's file of the same size and date beside ours is never ours and stays
// byte-identical. Where the disk numbers each name on its own, the info the program wrote under the
// recorded name tells our copy there from it.
TEST_P(TrashDeletion, AnotherClientsTwinStaysByteIdentical) {
    onDisk([&] {
        const auto items = moveOurs({tree.text("docs/report.txt", "twelve bytes")});
        ASSERT_EQ(items.size(), 1u);
        // Another client's file of the same size and date, with its info.
        const fs::path theirs = trashFiles() / "report.txt_1";
        std::ofstream(theirs) << "TWELVE BYTES";
        sameTime(theirs, *items[0].trashPath);
        const std::string theirInfo =
            "[Trash Info]\nPath=docs/report.txt\nDeletionDate=2026-05-09T06:13:20\n";
        std::ofstream(trashInfo() / "report.txt_1.trashinfo") << theirInfo;

        const TrashSnapshot snapshot = reader().read(items);
        ASSERT_EQ(snapshot.volumes.size(), 1u);
        ASSERT_EQ(snapshot.volumes[0].entries.size(), 2u);
        ASSERT_TRUE(snapshot.volumes[0].entries[0].owner);
        EXPECT_EQ(snapshot.volumes[0].entries[0].owner->id, items[0].id);
        EXPECT_EQ(snapshot.volumes[0].entries[1].owner, std::nullopt);

        TrashListedEraser eraser(listed(snapshot), FileIdentityReader{}, environment());
        // Even asked by the history, another client's item is not one we listed.
        EXPECT_FALSE(eraser.erase(theirs.string(), items[0].identity));
        EXPECT_FALSE(eraser.erase(theirs.string()));
        const auto report = deleteFromThePage(snapshot, {items[0].id});
        EXPECT_EQ(report.deleted.size(), 1u);
        EXPECT_FALSE(isPresent(*items[0].trashPath));
        EXPECT_FALSE(isPresent(trashInfo() / "report.txt.trashinfo"));
        EXPECT_EQ(store->item(items[0].id)->status, ItemStatus::deleted);
        EXPECT_EQ(contentsOf(theirs), "TWELVE BYTES");
        EXPECT_EQ(contentsOf(trashInfo() / "report.txt_1.trashinfo"), theirInfo);
    });
}

// Two files of one length and date cleaned together (a file and its copy): each copy lies at its
// own recorded path and is its own item's, where only length and date tell them too.
TEST_P(TrashDeletion, TwoFilesAlikeCleanedTogetherAreEachOurs) {
    onDisk([&] {
        const fs::path one = tree.text("docs/one.txt", "same length");
        const fs::path two = tree.text("docs/two.txt", "SAME LENGTH");
        sameTime(two, one);
        const auto items = moveOurs({one, two});
        ASSERT_EQ(items.size(), 2u);
        const TrashSnapshot snapshot = reader().read(items);
        ASSERT_EQ(snapshot.volumes.size(), 1u);
        ASSERT_EQ(snapshot.volumes[0].entries.size(), 2u);
        for (const TrashEntry& entry : snapshot.volumes[0].entries) {
            SCOPED_TRACE(entry.name);
            const auto item = std::ranges::find(items, std::optional(entry.path), &HistoryItem::trashPath);
            ASSERT_NE(item, items.end());
            ASSERT_TRUE(entry.owner);
            EXPECT_EQ(entry.owner->id, item->id);
        }
        const auto report = deleteFromThePage(snapshot, {items[0].id, items[1].id});
        EXPECT_EQ(report.deleted.size(), 2u);
        EXPECT_FALSE(isPresent(*items[0].trashPath));
        EXPECT_FALSE(isPresent(*items[1].trashPath));
    });
}

// Another client's hard link of our copy is never ours, and stays; our copy under its recorded
// name is, where each name has a number of its own by the info the program wrote there.
TEST_P(TrashDeletion, AnotherClientsHardLinkOfOursIsNotOurs) {
    onDisk([&] {
        const auto items = moveOurs({tree.text("docs/report.txt", "twelve bytes")});
        ASSERT_EQ(items.size(), 1u);
        const fs::path theirs = trashFiles() / "a-link";
        fs::create_hard_link(*items[0].trashPath, theirs);
        std::ofstream(trashInfo() / "a-link.trashinfo") << "[Trash Info]\nPath=/elsewhere/a-link\n";

        const TrashSnapshot snapshot = reader().read(items);
        ASSERT_EQ(snapshot.volumes.size(), 1u);
        ASSERT_EQ(snapshot.volumes[0].entries.size(), 2u);
        for (const TrashEntry& entry : snapshot.volumes[0].entries) {
            SCOPED_TRACE(entry.path);
            EXPECT_EQ(entry.owner.has_value(), entry.path == *items[0].trashPath);
        }
        const auto report = deleteFromThePage(snapshot, {items[0].id});
        EXPECT_EQ(report.deleted.size(), 1u);
        EXPECT_FALSE(isPresent(*items[0].trashPath));
        EXPECT_TRUE(isPresent(theirs));
        EXPECT_TRUE(isPresent(trashInfo() / "a-link.trashinfo"));
    });
}

// A clean stopped after its moves and before their outcomes: the settling finds the copies in the
// Trash, their moves unconfirmed. One still the moved file is listed as ours; one changed since is
// no longer ours; one renamed inside the Trash is ours. None goes for good: an unconfirmed move is
// put back or emptied in the file manager.
TEST_P(TrashDeletion, ACopyAStoppedCleanLeftInTheTrashIsListedAsOursButNeverDeleted) {
    onDisk([&] {
        // Sizes of their own: where each name has its own number, size and date tell them apart.
        const std::vector<fs::path> paths{tree.text("docs/intact", "a"), tree.text("docs/changed", "bb"),
                                          tree.text("docs/renamed", "ccc")};
        const auto session = store->beginSession("review", tick());
        ASSERT_TRUE(session);
        SystemTrashMover mover(environment());
        std::vector<Uuid> ids;
        for (const fs::path& path : paths) {
            const ReviewItem item = itemAt(path);
            const auto added = store->addItem(CleanupRunner::newHistoryItem(item), session->id, tick());
            ASSERT_TRUE(added);
            ids.push_back(added->id);
            // Its place is recorded before its info is written there, as a clean records it.
            const auto reserve = [&](const std::string& place, std::int64_t zone) {
                return store->recordPlace(added->id, place, zone, tick()).has_value();
            };
            ASSERT_TRUE(mover.move(path.string(), item.fileIdentity, std::nullopt, reserve));
        }
        ASSERT_TRUE((PendingResolver{*store, FileIdentityReader{}, locator()}.resolve(tick())));
        auto inTrash = *store->itemsInTrash();
        ASSERT_EQ(inTrash.size(), 3u);
        for (const HistoryItem& item : inTrash) {
            EXPECT_EQ(item.status, ItemStatus::unknown);
            EXPECT_EQ(CleanupReason::parse(item.reason.value_or(""))->code,
                      CleanupReason::Code::interruptedFoundInTrash);
        }
        std::ofstream(trashFiles() / "changed", std::ios::app) << " and more";
        fs::rename(trashFiles() / "renamed", trashFiles() / "renamed twice");

        const TrashSnapshot snapshot = reader().read(inTrash);
        ASSERT_EQ(snapshot.volumes.size(), 1u);
        std::map<std::string, const TrashEntry*> entries;
        for (const TrashEntry& entry : snapshot.volumes[0].entries)
            entries.emplace(entry.name, &entry);
        ASSERT_EQ(entries.size(), 3u);
        ASSERT_TRUE(entries.at("intact")->owner);
        EXPECT_EQ(entries.at("intact")->owner->id, ids[0]);
        EXPECT_FALSE(entries.at("changed")->owner);
        ASSERT_TRUE(entries.at("renamed twice")->owner);
        EXPECT_EQ(entries.at("renamed twice")->owner->id, ids[2]);

        const auto report = deleteFromThePage(snapshot, ids);
        EXPECT_TRUE(report.deleted.empty());
        ASSERT_EQ(report.kept.size(), 3u);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE(paths[i].filename().string());
            EXPECT_EQ(report.kept[i].reason, (CleanupReason{CleanupReason::Code::notTrashed, std::nullopt}));
            EXPECT_EQ(store->item(ids[i])->status, ItemStatus::unknown);
        }
        EXPECT_TRUE(isPresent(trashFiles() / "intact"));
        EXPECT_TRUE(isPresent(trashInfo() / "intact.trashinfo"));
        EXPECT_TRUE(isPresent(trashFiles() / "changed"));
        EXPECT_TRUE(isPresent(trashFiles() / "renamed twice"));
    });
}

// A copy changed after the move is not ours when the page lists it, and one changed, replaced or
// reached through a link after the listing is refused when the deletion comes to it.
TEST_P(TrashDeletion, TheEraserRefusesWhatChangedOrLeftTheTrashSinceItWasListed) {
    onDisk([&] {
        const auto items = moveOurs({tree.text("docs/a", "a"), tree.text("docs/b", "bb"),
                                     tree.text("docs/c", "ccc"), tree.text("docs/d", "dddd")});
        ASSERT_EQ(items.size(), 4u);
        std::map<std::string, std::string> trashPathOf;
        for (const HistoryItem& item : items)
            trashPathOf.emplace(fs::path(item.originalPath).filename().string(), *item.trashPath);
        const std::string a = trashPathOf.at("a"), b = trashPathOf.at("b"), c = trashPathOf.at("c"),
                          d = trashPathOf.at("d");
        // d: written to after the move, before the listing.
        std::ofstream(d, std::ios::app) << " and more";
        const auto snapshot = reader().read(items);
        auto listedNow = listed(snapshot);
        ASSERT_EQ(listedNow.size(), 3u);
        EXPECT_FALSE(listedNow.contains(d));
        // a: replaced by another file under its name after the listing.
        fs::remove(a);
        std::ofstream(a) << "a";
        // c: written to after the listing.
        std::ofstream(c, std::ios::app) << " and more";
        // b: its folder reached through a link from outside the Trash.
        fs::create_directory_symlink(trashFiles(), tree.path("outside"));
        const std::string throughLink = (tree.path("outside") / fs::path(b).filename()).string();
        listedNow.emplace(throughLink, listedNow.at(b));
        TrashListedEraser eraser(listedNow, FileIdentityReader{}, environment());
        EXPECT_FALSE(eraser.erase(a));
        EXPECT_TRUE(isPresent(a));
        EXPECT_FALSE(eraser.erase(c));
        EXPECT_TRUE(isPresent(c));
        EXPECT_FALSE(eraser.erase(d));
        EXPECT_TRUE(isPresent(d));
        EXPECT_FALSE(eraser.erase(throughLink));
        EXPECT_TRUE(isPresent(b));
        EXPECT_FALSE(eraser.erase(tree.path("docs").string() + "/never-listed"));
        EXPECT_TRUE(eraser.erase(b));
        EXPECT_FALSE(isPresent(b));
    });
}

} // namespace
} // namespace kelvarin
