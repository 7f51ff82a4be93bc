#include "FileSystemPrimitives/UniqueFd.h"
#include "tests/Persistence/HistoryTestSupport.h"
#include "tests/Support/RefusedRenameFlags.h"
#include "tests/Support/Watchdog.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace kelvarin::test {
namespace {

namespace fs = std::filesystem;
using Kind = HistoryOpenError::Kind;

// The entries of the history's folder whose names start with "history.sqlite.damaged-".
std::vector<fs::path> keptAside(const fs::path& folder) {
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("history.sqlite.damaged-"))
            aside.push_back(entry.path());
    std::ranges::sort(aside);
    return aside;
}

// The name a damaged history is kept aside under at `when`.
std::string asideStamp(std::time_t when) {
    std::tm utc{};
    ::gmtime_r(&when, &utc);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return std::string("history.sqlite.damaged-") + stamp;
}

mode_t typeOf(const fs::path& path) {
    struct stat facts {};
    return ::lstat(path.c_str(), &facts) == 0 ? facts.st_mode & S_IFMT : 0;
}

// Where renames cannot refuse to replace (NFS, 9p and many FUSE file systems), a new history is
// still made and put in place whole, items are recorded in it, and a damaged one is still kept
// aside for a new one; nothing is left under the name a new history is made under.
TEST(HistoryWithoutExclusiveRenames, IsMadeWrittenAndClearedAsAnywhereElse) {
    const RefusedRenameFlags refusal;
    TempTree tree(databaseParent());
    const auto path = tree.path("kelvarin/history.sqlite");
    {
        auto store = HistoryStore::open(path);
        ASSERT_TRUE(store.has_value()) << std::strerror(store.error().error);
        const auto session = (*store)->beginSession("review", 10);
        ASSERT_TRUE(session.has_value());
        ASSERT_TRUE((*store)->addItem(newItem("/a"), session->id, 11).has_value());
        const auto items = (*store)->items(session->id);
        ASSERT_TRUE(items.has_value());
        EXPECT_EQ(items->size(), 1u);
    }
    EXPECT_GT(refusal.refused(), 0) << "the exclusive rename was asked for and refused";
    EXPECT_FALSE(fs::exists(path.string() + ".new"));

    damagePageOf(path, "items");
    const auto before = fileBytes(path);
    auto store = HistoryStore::open(path);
    ASSERT_TRUE(store.has_value());
    ASSERT_TRUE((*store)->damage().has_value());
    ASSERT_TRUE((*store)->startAfresh().has_value());
    EXPECT_FALSE((*store)->damage().has_value());
    const auto aside = keptAside(path.parent_path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fileBytes(aside[0]), before);
    EXPECT_TRUE((*store)->beginSession("review", 20).has_value());
    EXPECT_FALSE(fs::exists(path.string() + ".new"));
}

// Clear History keeps the damaged file aside with its side files under one name free for every
// one of them: with the aside name of a side file taken, all of them go to the next free name, and
// no journal of the old file stays beside the new history to be rolled into it.
TEST(HistoryAside, TheSideFilesGoWithTheFileUnderANameFreeForEachOfThem) {
    for (const char* taken : {"-journal", "-shm"}) {
        SCOPED_TRACE(taken);
        TempTree tree(databaseParent());
        const auto path = tree.text("history.sqlite", std::string(8192, 'Z') + "not a database");
        // A journal whose first byte is zero is no hot journal: SQLite leaves it be.
        const std::string journal("\0journal of the damaged file", 28);
        tree.text("history.sqlite-journal", journal);
        tree.text("history.sqlite-shm", "shared memory of the damaged file");
        // The name is made from the clock's second: each second the test may run in is taken.
        const std::time_t now = std::time(nullptr);
        std::set<fs::path> others;
        for (std::time_t second = now - 1; second <= now + 30; ++second)
            others.insert(tree.text(asideStamp(second) + taken, "someone else's"));

        auto store = HistoryStore::open(path);
        ASSERT_TRUE(store.has_value());
        ASSERT_TRUE((*store)->damage().has_value());
        const auto started = (*store)->startAfresh();
        ASSERT_TRUE(started.has_value()) << std::strerror(started.error().error);

        std::vector<fs::path> moved;
        for (const auto& entry : keptAside(tree.root())) {
            if (!others.contains(entry)) {
                moved.push_back(entry);
                continue;
            }
            EXPECT_EQ(fileBytes(entry), "someone else's") << entry;
        }
        ASSERT_EQ(moved.size(), 3u);
        const std::string base = moved[0].string();
        EXPECT_EQ(fileBytes(base), std::string(8192, 'Z') + "not a database");
        EXPECT_EQ(fileBytes(base + "-journal"), journal);
        EXPECT_EQ(fileBytes(base + "-shm"), "shared memory of the damaged file");
        EXPECT_FALSE(fs::exists(path.string() + "-journal"));
        EXPECT_FALSE(fs::exists(path.string() + "-shm"));
        EXPECT_TRUE((*store)->beginSession("review", 20).has_value());
    }
}

// The side files leave before the file, each of them: a stop between two moves never leaves the old
// journal beside a missing history, where the next start would make a new one and SQLite roll the
// journal into it.
TEST(HistoryAside, TheSideFilesLeaveBeforeTheFile) {
    TempTree tree(databaseParent());
    const auto path = tree.text("history.sqlite", std::string(8192, 'Z') + "not a database");
    tree.text("history.sqlite-journal", std::string("\0journal of the damaged file", 28));
    tree.text("history.sqlite-shm", "shared memory of the damaged file");
    auto store = HistoryStore::open(path);
    ASSERT_TRUE(store.has_value());
    ASSERT_TRUE((*store)->damage().has_value());

    // The names as they leave, in the order they left.
    const UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    ASSERT_TRUE(watch);
    ASSERT_GE(::inotify_add_watch(watch.get(), tree.root().c_str(), IN_MOVED_FROM), 0);
    ASSERT_TRUE((*store)->startAfresh().has_value());
    std::vector<std::string> left;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t read; (read = ::read(watch.get(), buffer, sizeof buffer)) > 0;)
        for (ssize_t at = 0; at < read;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            left.emplace_back(event->len > 0 ? event->name : "");
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    EXPECT_EQ(left,
              (std::vector<std::string>{"history.sqlite-journal", "history.sqlite-shm", "history.sqlite"}));
}

// When a side file cannot move, what moved goes back: the damaged file keeps its journal beside
// it, and nothing new is made.
TEST(HistoryAside, WhatMovedGoesBackWhenASideFileCannotMove) {
    TempTree tree(databaseParent());
    const auto path = tree.text("history.sqlite", std::string(8192, 'Z') + "not a database");
    const std::string journal("\0journal of the damaged file", 28);
    tree.text("history.sqlite-journal", journal);
    // A folder cannot move where exclusive renames are refused.
    tree.text("history.sqlite-shm/inside", "kept");
    auto store = HistoryStore::open(path);
    ASSERT_TRUE(store.has_value());
    ASSERT_TRUE((*store)->damage().has_value());

    const RefusedRenameFlags refusal;
    const auto started = (*store)->startAfresh();
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error().kind, Kind::folderUnavailable);
    EXPECT_EQ(started.error().error, EINVAL);
    EXPECT_TRUE((*store)->damage().has_value());
    EXPECT_EQ(fileBytes(path), std::string(8192, 'Z') + "not a database");
    EXPECT_EQ(fileBytes(path.string() + "-journal"), journal);
    EXPECT_EQ(fileBytes(path.string() + "-shm/inside"), "kept");
    EXPECT_TRUE(keptAside(tree.root()).empty());
    EXPECT_FALSE((*store)->beginSession("review", 20).has_value());
}

// What stands at the history's name and is no file SQLite may open is never handed to it: opening
// neither waits on a pipe nor reads a device nor follows a link. The store says what the entry is
// and refuses every read and write; Clear History keeps the entry itself aside (a link as the
// link, whatever it points to untouched) and starts a new history in its place.
TEST(HistoryEntry, AnEntryThatIsNoFileIsSaidAndKeptAsideAsItself) {
    struct Case {
        const char* name;
        std::function<void(TempTree&)> make;
        const char* problem;
        mode_t type;
    };
    const Case cases[] = {
        {.name = "a folder",
         .make = [](TempTree& tree) { tree.text("history.sqlite/inside", "kept"); },
         .problem = "it is a folder, not a file",
         .type = S_IFDIR},
        {.name = "a named pipe",
         .make = [](TempTree& tree) { tree.fifo("history.sqlite"); },
         .problem = "it is a named pipe, not a file",
         .type = S_IFIFO},
        {.name = "a link to a pipe",
         .make = [](TempTree& tree) { tree.symlink(tree.fifo("elsewhere/pipe").string(), "history.sqlite"); },
         .problem = "it is a symbolic link, not a file",
         .type = S_IFLNK},
        {.name = "a link to a sound history",
         .make =
             [](TempTree& tree) {
                 fillAndClose(tree.path("elsewhere/history.sqlite"));
                 tree.symlink(tree.path("elsewhere/history.sqlite").string(), "history.sqlite");
             },
         .problem = "it is a symbolic link, not a file",
         .type = S_IFLNK},
    };
    // A pipe or a device read before this change never ends: fail instead of stalling the run.
    const Watchdog watchdog("opening a history that is no file", std::chrono::seconds(60));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree(databaseParent());
        c.make(tree);
        const auto path = tree.path("history.sqlite");
        const auto elsewhere = tree.path("elsewhere/history.sqlite");
        const std::string target = fs::exists(elsewhere) ? fileBytes(elsewhere) : std::string();

        auto store = HistoryStore::open(path);
        ASSERT_TRUE(store.has_value()) << store.error().database.message;
        const auto damage = (*store)->damage();
        ASSERT_TRUE(damage.has_value());
        EXPECT_FALSE(damage->isDamage()) << "not damaged: no file at all";
        EXPECT_EQ(damage->message, c.problem);
        const auto read = (*store)->sessions();
        ASSERT_FALSE(read.has_value());
        ASSERT_NE(read.error().database(), nullptr);
        EXPECT_EQ(read.error().database()->message, c.problem);
        EXPECT_FALSE((*store)->beginSession("review", 10).has_value());
        EXPECT_EQ(typeOf(path), c.type);

        ASSERT_TRUE((*store)->startAfresh().has_value());
        EXPECT_FALSE((*store)->damage().has_value());
        EXPECT_EQ(typeOf(path), S_IFREG);
        const auto aside = keptAside(tree.root());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(typeOf(aside[0]), c.type);
        if (c.type == S_IFDIR) {
            EXPECT_EQ(fileBytes(aside[0] / "inside"), "kept");
        }
        if (c.type == S_IFLNK) {
            EXPECT_TRUE(fs::read_symlink(aside[0]) == tree.path("elsewhere/pipe") ||
                        fs::read_symlink(aside[0]) == elsewhere);
        }
        if (!target.empty()) {
            EXPECT_EQ(fileBytes(elsewhere), target) << "what the link points to is never touched";
        }
        EXPECT_TRUE((*store)->beginSession("review", 20).has_value());
        EXPECT_EQ((*store)->sessions()->size(), 1u);
    }
}

// SQLite opens the journal, write-ahead log and shared memory file it finds beside the history as
// it opens the history (a journal is rolled back into the file), blocking and following links: one
// that is no file makes the history unusable with its reason, whether the history exists yet or
// not, and Clear History keeps it aside with the file.
TEST(HistoryEntry, ASideFileThatIsNoFileIsSaidAndKeptAsideWithTheFile) {
    struct Case {
        const char* name;
        bool made = true; // a history stands at the name
        const char* side;
        std::function<void(TempTree&, const std::string&)> make;
        const char* problem;
        mode_t type;
    };
    const auto pipe = [](TempTree& tree, const std::string& name) { tree.fifo(name); };
    const Case cases[] = {
        {.name = "a pipe at the journal",
         .side = "-journal",
         .make = pipe,
         .problem = "history.sqlite-journal beside it is a named pipe, not a file",
         .type = S_IFIFO},
        {.name = "a pipe at the journal of a history not made yet",
         .made = false,
         .side = "-journal",
         .make = pipe,
         .problem = "history.sqlite-journal beside it is a named pipe, not a file",
         .type = S_IFIFO},
        // Stands for a link to a device: followed, it would be read without end.
        {.name = "a link at the journal",
         .side = "-journal",
         .make = [](TempTree& tree,
                    const std::string& name) { tree.symlink(tree.fifo("elsewhere/pipe").string(), name); },
         .problem = "history.sqlite-journal beside it is a symbolic link, not a file",
         .type = S_IFLNK},
        {.name = "a folder at the write-ahead log",
         .side = "-wal",
         .make = [](TempTree& tree, const std::string& name) { tree.text(name + "/inside", "kept"); },
         .problem = "history.sqlite-wal beside it is a folder, not a file",
         .type = S_IFDIR},
        {.name = "a pipe at the shared memory file",
         .side = "-shm",
         .make = pipe,
         .problem = "history.sqlite-shm beside it is a named pipe, not a file",
         .type = S_IFIFO},
    };
    // Opened blocking, a pipe never answers: fail instead of stalling the run.
    const Watchdog watchdog("opening a history beside a side file that is no file", std::chrono::seconds(60));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree(databaseParent());
        const auto path = tree.path("history.sqlite");
        if (c.made)
            fillAndClose(path);
        const std::string before = c.made ? fileBytes(path) : std::string();
        c.make(tree, std::string("history.sqlite") + c.side);
        const fs::path side = path.string() + c.side;

        auto store = HistoryStore::open(path);
        ASSERT_TRUE(store.has_value()) << store.error().database.message;
        const auto damage = (*store)->damage();
        ASSERT_TRUE(damage.has_value());
        EXPECT_FALSE(damage->isDamage());
        EXPECT_EQ(damage->message, c.problem);
        EXPECT_FALSE((*store)->sessions().has_value());
        EXPECT_FALSE((*store)->beginSession("review", 10).has_value());
        EXPECT_EQ(typeOf(side), c.type);
        if (c.made) {
            EXPECT_EQ(fileBytes(path), before);
        } else {
            EXPECT_EQ(typeOf(path), 0u) << "a history was made beside it";
        }

        ASSERT_TRUE((*store)->startAfresh().has_value());
        EXPECT_FALSE((*store)->damage().has_value());
        const auto aside = keptAside(tree.root());
        ASSERT_EQ(aside.size(), c.made ? 2u : 1u);
        const fs::path sideAside = aside.back();
        EXPECT_TRUE(sideAside.string().ends_with(c.side)) << sideAside;
        EXPECT_EQ(typeOf(sideAside), c.type);
        if (c.made) {
            EXPECT_EQ(fileBytes(aside.front()), before);
        }
        EXPECT_EQ(typeOf(side), 0u);
        EXPECT_TRUE((*store)->beginSession("review", 20).has_value());
        EXPECT_EQ((*store)->sessions()->size(), 1u);
    }
}

// A journal another user left beside the history is never rolled into it: the history is
// unusable with that reason until Clear History keeps both aside.
TEST(HistoryEntry, AJournalOfAnotherUserIsSaidAndKeptAsideWithTheFile) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    TempTree tree(databaseParent());
    const auto path = tree.path("history.sqlite");
    fillAndClose(path);
    const std::string before = fileBytes(path);
    const auto journal = tree.text("history.sqlite-journal", "another user's journal");
    ASSERT_EQ(::chown(journal.c_str(), unprivilegedUid(), unprivilegedGid()), 0);

    auto store = HistoryStore::open(path);
    ASSERT_TRUE(store.has_value());
    ASSERT_TRUE((*store)->damage().has_value());
    EXPECT_EQ((*store)->damage()->message, "history.sqlite-journal beside it belongs to another user");
    EXPECT_FALSE((*store)->beginSession("review", 10).has_value());
    EXPECT_EQ(fileBytes(journal), "another user's journal");

    ASSERT_TRUE((*store)->startAfresh().has_value());
    const auto aside = keptAside(tree.root());
    ASSERT_EQ(aside.size(), 2u);
    EXPECT_EQ(fileBytes(aside.front()), before);
    EXPECT_EQ(fileBytes(aside.back()), "another user's journal");
    EXPECT_TRUE((*store)->beginSession("review", 20).has_value());
}

// A history file the user may not read (mode 000, as a user who is not root) is said so, and Clear
// History keeps it aside as it is for a new history.
TEST(HistoryEntry, AFileTheUserMayNotReadIsSaidAndKeptAside) {
    TempTree tree(databaseParent());
    const auto folder = tree.folder("kelvarin");
    const auto path = folder / "history.sqlite";
    fillAndClose(path);
    const auto before = fileBytes(path);
    // Root gives them to the user the case runs as; any other user owns them already.
    if (canDropPrivileges()) {
        for (const fs::path& owned : {folder, path, fs::path(path.string() + ".lock")})
            ASSERT_EQ(::chown(owned.c_str(), unprivilegedUid(), unprivilegedGid()), 0);
    }
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);

    const int status = runWithoutPrivileges([&] {
        auto store = HistoryStore::open(path);
        if (!store.has_value())
            return 10;
        const auto damage = (*store)->damage();
        if (!damage || damage->isDamage() || damage->message != "it cannot be read: Permission denied")
            return 11;
        if ((*store)->beginSession("review", 10).has_value())
            return 12;
        if (!(*store)->startAfresh().has_value())
            return 13;
        return (*store)->beginSession("review", 20).has_value() ? 0 : 14;
    });
    EXPECT_EQ(status, 0);
    const auto aside = keptAside(folder);
    ASSERT_EQ(aside.size(), 1u);
    struct stat facts {};
    ASSERT_EQ(::lstat(aside[0].c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 07777, 0u);
    // Readable again for a test run by its owner rather than by root.
    ASSERT_EQ(::chmod(aside[0].c_str(), 0600), 0);
    EXPECT_EQ(fileBytes(aside[0]), before);
}

// Opening reads the whole file to check it only when it may have changed since it was last
// closed sound: anything written to it, a copy in its place, a process that ended with it open,
// a journal beside it, or damage found while it was open makes the next opening check it again.
TEST(HistorySoundClose, TheWholeFileIsCheckedOnlyWhenItMayHaveChangedSinceASoundClose) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
        bool checked;
    };
    const Case cases[] = {
        {.name = "nothing since", .change = [](const fs::path&) {}, .checked = false},
        {.name = "read by another program",
         .change = [](const fs::path& path) { RawDatabase(path).integer("SELECT count(*) FROM items"); },
         .checked = false},
        {.name = "written by another program",
         .change =
             [](const fs::path& path) {
                 RawDatabase(path).exec("UPDATE items SET reason = 'edited' WHERE original_path = '/a'");
             },
         .checked = true},
        {.name = "a copy put in its place",
         .change =
             [](const fs::path& path) {
                 const fs::path copy = path.string() + ".copy";
                 fs::copy_file(path, copy);
                 fs::rename(copy, path);
             },
         .checked = true},
        {.name = "a process that wrote and ended with it open",
         .change =
             [](const fs::path& path) {
                 EXPECT_EQ(runInChild([] { return 0; },
                                      [&] {
                                          auto store = HistoryStore::open(path);
                                          if (!store || !(*store)->beginSession("review", 30))
                                              return 1;
                                          ::_exit(0);
                                      }),
                           0);
             },
         .checked = true},
        {.name = "a journal beside it",
         .change = [](const fs::path& path) { std::ofstream(path.string() + "-journal") << '\0'; },
         .checked = true},
        {.name = "damage found while it was open",
         .change =
             [](const fs::path& path) {
                 auto store = HistoryStore::open(path);
                 ASSERT_TRUE(store.has_value());
                 damagePageOf(path, "sessions");
                 EXPECT_FALSE((*store)->sessions().has_value());
             },
         .checked = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree(databaseParent());
        const auto path = tree.path("history.sqlite");
        {
            auto made = HistoryStore::open(path);
            ASSERT_TRUE(made.has_value());
            EXPECT_TRUE((*made)->checkedWholeAtOpening()) << "a new file is checked";
        }
        fillAndClose(path);
        c.change(path);
        auto store = HistoryStore::open(path);
        ASSERT_TRUE(store.has_value());
        EXPECT_EQ((*store)->checkedWholeAtOpening(), c.checked);
        if (!c.checked) {
            EXPECT_FALSE((*store)->damage().has_value());
        }
    }
}

} // namespace
} // namespace kelvarin::test
