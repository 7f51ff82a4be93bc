#include "Persistence/KdeActivityDatabase.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace kelvarin::KdeActivityDatabase {

std::filesystem::path location(const std::filesystem::path& dataHome) {
    return dataHome / "kactivitymanagerd/resources/database";
}

std::vector<std::pair<std::string, std::int64_t>> applicationUses(const std::filesystem::path& database) {
    std::vector<std::pair<std::string, std::int64_t>> uses;
    // SQLite would wait for a writer to open a FIFO: only a regular file is opened, never a link.
    struct stat info {};
    if (::lstat(database.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return uses;
    try {
        // Read-only with no busy timeout: the activity manager's lock makes this read give up at
        // once, and nothing of ours is ever written there.
        SQLite::Database connection(database.string(), SQLite::OPEN_READONLY | SQLITE_OPEN_NOFOLLOW);
        connection.setBusyTimeout(0);
        SQLite::Statement query(connection,
                                "SELECT targettedResource, MAX(lastUpdate) FROM ResourceScoreCache "
                                "WHERE typeof(targettedResource) = 'text' AND typeof(lastUpdate) = 'integer' "
                                "AND substr(targettedResource, 1, 13) = 'applications:' "
                                "GROUP BY targettedResource");
        while (query.executeStep())
            uses.emplace_back(query.getColumn(0).getString(), query.getColumn(1).getInt64());
    } catch (const SQLite::Exception&) {
        uses.clear();
    }
    return uses;
}

} // namespace kelvarin::KdeActivityDatabase
