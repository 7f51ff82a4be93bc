/*
 * Creates a SQLite file with the tables below and puts each given tuple into ResourceScoreCache as
 * one row. Any SQLite failure leaves as an exception.
 */
#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace kelvarin::test {

// KDE's activity database with the schema its activity manager creates (Debian 12's
// kactivitymanagerd 5.27) and the score rows given: activity, agent, resource, last update.
inline void writeKdeActivityDatabase(
    const std::filesystem::path& file,
    const std::vector<std::tuple<std::string, std::string, std::string, std::int64_t>>& rows) {
    // SQLite's create flag makes the file but not the folders above it.
    std::filesystem::create_directories(file.parent_path());
    SQLite::Database database(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // IF NOT EXISTS and OR IGNORE let a second call add rows to the same file. SQLite matches
    // table names without regard to case, so schemaInfo is SchemaInfo.
    database.exec(
        "CREATE TABLE IF NOT EXISTS SchemaInfo (key text PRIMARY KEY, value text);"
        "INSERT OR IGNORE INTO schemaInfo VALUES ('version', '2015.02.09');"
        "CREATE TABLE IF NOT EXISTS ResourceEvent (usedActivity TEXT, initiatingAgent TEXT, "
        "targettedResource TEXT, start INTEGER, end INTEGER );"
        "CREATE TABLE IF NOT EXISTS ResourceScoreCache (usedActivity TEXT, initiatingAgent TEXT, "
        "targettedResource TEXT, scoreType INTEGER, cachedScore FLOAT, firstUpdate INTEGER, "
        "lastUpdate INTEGER, PRIMARY KEY(usedActivity, initiatingAgent, targettedResource));"
        "CREATE TABLE IF NOT EXISTS ResourceInfo (targettedResource TEXT, title TEXT, mimetype TEXT, "
        "autoTitle INTEGER, autoMimetype INTEGER, PRIMARY KEY(targettedResource));");
    for (const auto& [activity, agent, resource, lastUpdate] : rows) {
        // A repeated activity, agent and resource breaks the primary key and throws; rows inserted
        // before it stay, as no transaction spans the loop.
        SQLite::Statement insert(database, "INSERT INTO ResourceScoreCache VALUES (?, ?, ?, 0, 1.5, ?, ?)");
        insert.bind(1, activity);
        insert.bind(2, agent);
        insert.bind(3, resource);
        // The first update lies 3600 before the last: 10000 gives 6400.
        insert.bind(4, std::int64_t{lastUpdate - 3600});
        insert.bind(5, std::int64_t{lastUpdate});
        insert.exec();
    }
}

} // namespace kelvarin::test
