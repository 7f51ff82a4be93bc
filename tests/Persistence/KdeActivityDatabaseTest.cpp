#include "Persistence/KdeActivityDatabase.h"

#include "tests/Support/KdeActivityFixture.h"
#include "tests/Support/TempTree.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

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

// A database the activity manager holds locked, one of another shape, a folder, a link and a
// FIFO give no uses, never an error; a FIFO is never opened, so nothing waits for a writer.
TEST(KdeActivityDatabase, WhatCannotBeReadNowGivesNothingAtOnce) {
    test::TempTree tree;
    const auto file = tree.path("locked/database");
    test::writeKdeActivityDatabase(file, {{"a", "b", "applications:org.kde.kate.desktop", 1700000000}});
    {
        SQLite::Database writer(file.string(), SQLite::OPEN_READWRITE);
        writer.exec("BEGIN EXCLUSIVE");
        EXPECT_TRUE(KdeActivityDatabase::applicationUses(file).empty());
        writer.exec("ROLLBACK");
    }
    EXPECT_EQ(KdeActivityDatabase::applicationUses(file).size(), 1u);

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

} // namespace
} // namespace kelvarin
