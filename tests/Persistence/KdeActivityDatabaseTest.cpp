#include "Persistence/KdeActivityDatabase.h"

#include "tests/Support/KdeActivityFixture.h"
#include "tests/Support/TempTree.h"
#include "tests/Support/Watchdog.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <tuple>

namespace kelvarin {
namespace {

using Uses = std::vector<std::pair<std::string, std::int64_t>>;

std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

// The newest use of each application over every activity and agent; documents, other kinds of
// values and other tables stay out, and the file is left exactly as it was.
TEST(KdeActivityDatabase, ReadsEachApplicationsNewestUseAndWritesNothing) {
    test::TempTree tree;
    const auto file = KdeActivityDatabase::location(tree.path("share"));
    EXPECT_EQ(file, tree.path("share/kactivitymanagerd/resources/database"));
    test::writeKdeActivityDatabase(
        file, {{"act-1", "org.kde.plasmashell", "applications:org.kde.dolphin.desktop", 1700000000},
               {"act-2", "org.kde.plasmashell", "applications:org.kde.dolphin.desktop", 1700000500},
               {"act-1", "org.kde.krunner", "applications:firefox_firefox.desktop", 1690000000},
               {"act-1", "org.kde.dolphin", "file:///home/u/notes.txt", 1700000900}});
    {
        // Values of other kinds, as a damaged or foreign file may hold them.
        SQLite::Database database(file.string(), SQLite::OPEN_READWRITE);
        database.exec(
            "INSERT INTO ResourceScoreCache VALUES ('a', 'b', 'applications:text.desktop', 0, 1.0, "
            "0, 'yesterday');"
            "INSERT INTO ResourceScoreCache VALUES ('a', 'b', x'6170706c69636174696f6e733a', 0, 1.0, "
            "0, 1700000000);");
    }
    const std::string before = bytesOf(file);
    const auto listed = namesIn(file.parent_path());

    Uses uses = KdeActivityDatabase::applicationUses(file);
    std::ranges::sort(uses);
    EXPECT_EQ(uses, (Uses{{"applications:firefox_firefox.desktop", 1690000000},
                          {"applications:org.kde.dolphin.desktop", 1700000500}}));
    EXPECT_EQ(bytesOf(file), before);
    EXPECT_EQ(namesIn(file.parent_path()), listed);
}

// Begins a transaction on `writer` that adds two uses and writes into the database file itself,
// its journal's header written first, as SQLite does when a change no longer fits its cache.
void writeIntoTheFile(SQLite::Database& writer) {
    writer.exec("PRAGMA cache_size = 1");
    writer.exec("BEGIN IMMEDIATE");
    writer.exec("INSERT INTO ResourceScoreCache VALUES ('a', 'c', 'applications:vlc.desktop', 0, 1.0, 0, 1)");
    writer.exec(
        "INSERT INTO ResourceScoreCache VALUES ('a', 'c', 'applications:gimp.desktop', 0, 1.0, 0, 2)");
    for (int i = 0; i < 400; ++i)
        writer.exec("INSERT INTO ResourceEvent VALUES ('a', 'c', 'file:///" + std::string(300, 'x') + "', " +
                    std::to_string(i) + ", 0)");
}

// A database in the middle of a write, one of another shape, a folder, a link and a FIFO give no
// uses, never an error; a FIFO is never opened, so nothing waits for a writer.
TEST(KdeActivityDatabase, WhatCannotBeReadNowGivesNothingAtOnce) {
    test::TempTree tree;
    const auto file = tree.path("writing/database");
    test::writeKdeActivityDatabase(file, {{"a", "b", "applications:org.kde.kate.desktop", 1700000000}});
    {
        // A journal SQLite would roll back beside it: the file may hold half of the transaction.
        SQLite::Database writer(file.string(), SQLite::OPEN_READWRITE);
        writeIntoTheFile(writer);
        EXPECT_TRUE(KdeActivityDatabase::applicationUses(file).empty());
        writer.exec("COMMIT");
    }
    EXPECT_EQ(KdeActivityDatabase::applicationUses(file).size(), 3u);

    tree.text("other/database", "not a database at all");
    EXPECT_TRUE(KdeActivityDatabase::applicationUses(tree.path("other/database")).empty());
    {
        SQLite::Database other((tree.folder("empty") / "database").string(),
                               SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        other.exec("CREATE TABLE ResourceScoreCache (x TEXT)");
    }
    EXPECT_TRUE(KdeActivityDatabase::applicationUses(tree.path("empty/database")).empty());
    EXPECT_TRUE(KdeActivityDatabase::applicationUses(tree.folder("folder")).empty());
    std::filesystem::create_symlink(file, tree.path("link"));
    EXPECT_TRUE(KdeActivityDatabase::applicationUses(tree.path("link")).empty());
    ASSERT_EQ(::mkfifo(tree.path("fifo").c_str(), 0600), 0);
    EXPECT_TRUE(KdeActivityDatabase::applicationUses(tree.path("fifo")).empty());
    EXPECT_TRUE(KdeActivityDatabase::applicationUses(tree.path("missing")).empty());
    EXPECT_FALSE(std::filesystem::exists(tree.path("missing")));
}

// Whether the file's first byte is not zero, as in the header of a journal that is rolled back.
bool startsLive(const std::filesystem::path& file) {
    const std::string bytes = bytesOf(file);
    return !bytes.empty() && bytes.front() != 0;
}

// A rollback journal that stays beside the database between writes (KDE's manager may keep it in
// the PERSIST or TRUNCATE journal mode) is empty or zeroed once a write ends, as SQLite leaves it:
// the database is read. Only a journal SQLite would roll back, one whose header a write wrote,
// keeps its dates out.
TEST(KdeActivityDatabase, OnlyAJournalSQLiteWouldRollBackHoldsTheDatesBack) {
    struct Case {
        const char* name;
        const char* mode;
        bool writing;
        std::size_t uses;
    };
    const Case cases[] = {
        {.name = "a journal kept with a zeroed header", .mode = "PERSIST", .writing = false, .uses = 1},
        {.name = "a journal kept empty", .mode = "TRUNCATE", .writing = false, .uses = 1},
        {.name = "a journal kept, in a write", .mode = "PERSIST", .writing = true, .uses = 0},
        {.name = "a journal emptied, in a write", .mode = "TRUNCATE", .writing = true, .uses = 0},
        {.name = "a journal made for a write", .mode = "DELETE", .writing = true, .uses = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempTree tree;
        const auto file = tree.path("resources/database");
        const auto journal = tree.path("resources/database-journal");
        test::writeKdeActivityDatabase(file, {});
        SQLite::Database writer(file.string(), SQLite::OPEN_READWRITE);
        writer.exec(std::string("PRAGMA journal_mode = ") + c.mode);
        writer.exec(
            "INSERT INTO ResourceScoreCache VALUES ('a', 'b', 'applications:org.kde.kate.desktop', 0, "
            "1.0, 0, 1700000000)");
        if (c.writing) {
            writeIntoTheFile(writer);
            ASSERT_TRUE(startsLive(journal));
        } else {
            ASSERT_TRUE(std::filesystem::exists(journal));
            ASSERT_FALSE(startsLive(journal));
        }
        EXPECT_EQ(KdeActivityDatabase::applicationUses(file).size(), c.uses);
    }
}

// Each file of a folder with its size, a digest of its bytes and its modification time in
// nanoseconds, to see that nothing was made or changed.
using Listing = std::map<std::string, std::string>;
Listing listingOf(const std::filesystem::path& folder) {
    Listing listing;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string bytes = entry.is_regular_file() ? bytesOf(entry.path()) : std::string();
        struct stat facts {};
        ::lstat(entry.path().c_str(), &facts);
        listing[entry.path().filename().string()] = std::to_string(bytes.size()) + " bytes, digest " +
                                                    std::to_string(std::hash<std::string>{}(bytes)) +
                                                    ", changed " + std::to_string(facts.st_mtim.tv_sec) +
                                                    "." + std::to_string(facts.st_mtim.tv_nsec);
    }
    return listing;
}

// The database switched to WAL mode and closed, so it holds everything and no log is beside it.
void toLogMode(const std::filesystem::path& file) {
    SQLite::Database writer(file.string(), SQLite::OPEN_READWRITE);
    writer.exec("PRAGMA journal_mode = WAL");
}

// The activity manager's database in WAL mode, as Debian 12's keeps it: `rows` committed one
// transaction each into the log and left there, the log and its index kept as a stopped manager
// leaves them when it did not checkpoint.
void writeIntoLog(const std::filesystem::path& file,
                  const std::vector<std::tuple<std::string, std::string, std::string, std::int64_t>>& rows) {
    SQLite::Database writer(file.string(), SQLite::OPEN_READWRITE);
    ASSERT_EQ(sqlite3_db_config(writer.getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
    writer.exec("PRAGMA journal_mode = WAL");
    writer.exec("PRAGMA wal_autocheckpoint = 0");
    for (const auto& [activity, agent, resource, lastUpdate] : rows) {
        SQLite::Statement insert(writer, "INSERT INTO ResourceScoreCache VALUES (?, ?, ?, 0, 1.5, 0, ?)");
        insert.bind(1, activity);
        insert.bind(2, agent);
        insert.bind(3, resource);
        insert.bind(4, std::int64_t{lastUpdate});
        insert.exec();
    }
}

// Rows still in the log are read with the file's own; a transaction whose end the log lost is
// not; and the database, its log and its index are left exactly as they were, nothing made beside.
TEST(KdeActivityDatabase, ReadsTheRowsStillInTheLogAndTouchesNoSideFile) {
    test::TempTree tree;
    const auto file = KdeActivityDatabase::location(tree.path("share"));
    test::writeKdeActivityDatabase(file, {{"a", "b", "applications:org.kde.dolphin.desktop", 1700000000}});
    writeIntoLog(file, {{"a", "b", "applications:org.kde.kate.desktop", 1700000100},
                        {"a", "c", "applications:org.kde.dolphin.desktop", 1700000200}});
    const auto folder = file.parent_path();
    ASSERT_TRUE(std::filesystem::exists(folder / "database-wal"));
    ASSERT_GT(std::filesystem::file_size(folder / "database-wal"), 0u);
    const Listing listed = listingOf(folder);

    Uses uses = KdeActivityDatabase::applicationUses(file);
    std::ranges::sort(uses);
    EXPECT_EQ(uses, (Uses{{"applications:org.kde.dolphin.desktop", 1700000200},
                          {"applications:org.kde.kate.desktop", 1700000100}}));
    EXPECT_EQ(listingOf(folder), listed);

    // The last transaction's closing frame cut off, as a crash mid-write leaves it.
    const auto log = folder / "database-wal";
    std::filesystem::resize_file(log, std::filesystem::file_size(log) - 1);
    uses = KdeActivityDatabase::applicationUses(file);
    std::ranges::sort(uses);
    EXPECT_EQ(uses, (Uses{{"applications:org.kde.dolphin.desktop", 1700000000},
                          {"applications:org.kde.kate.desktop", 1700000100}}));
}

// With the activity manager stopped its database is in WAL mode with no log beside it: reading
// it leaves no log or index behind, which SQLite opening it read-only would.
TEST(KdeActivityDatabase, AStoppedManagersDatabaseGetsNoLogBesideIt) {
    test::TempTree tree;
    const auto file = tree.path("resources/database");
    test::writeKdeActivityDatabase(file, {{"a", "b", "applications:org.kde.kate.desktop", 1700000000}});
    toLogMode(file);
    const Listing listed = listingOf(file.parent_path());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(KdeActivityDatabase::applicationUses(file).size(), 1u);
    EXPECT_EQ(listingOf(file.parent_path()), listed);
}

// A FIFO in the place of the rollback journal or of the log answers at once: it is never opened.
TEST(KdeActivityDatabase, AFifoBesideTheDatabaseIsNeverWaitedFor) {
    struct Case {
        const char* name;
        bool logMode;
        const char* fifo;
        std::size_t uses;
    };
    const Case cases[] = {
        {.name = "a journal beside a database in rollback mode",
         .logMode = false,
         .fifo = "database-journal",
         .uses = 0},
        {.name = "a journal beside a database in WAL mode",
         .logMode = true,
         .fifo = "database-journal",
         .uses = 1},
        {.name = "a log", .logMode = true, .fifo = "database-wal", .uses = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempTree tree;
        const auto file = tree.path("resources/database");
        test::writeKdeActivityDatabase(file, {{"a", "b", "applications:org.kde.kate.desktop", 1700000000}});
        if (c.logMode)
            toLogMode(file);
        const auto fifo = tree.fifo(std::string("resources/") + c.fifo);
        // A reader that waits for a writer of the FIFO never ends: the watchdog ends the program.
        const test::Watchdog watchdog(c.name, std::chrono::seconds(30));
        EXPECT_EQ(KdeActivityDatabase::applicationUses(file).size(), c.uses);
        struct stat facts {};
        ASSERT_EQ(::lstat(fifo.c_str(), &facts), 0);
        EXPECT_TRUE(S_ISFIFO(facts.st_mode));
    }
}

} // namespace
} // namespace kelvarin
