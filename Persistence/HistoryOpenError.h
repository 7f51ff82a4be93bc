#pragma once

#include "Persistence/DatabaseError.h"

#include <string>
#include <vector>

namespace kelvarin {

// Why the history could not be opened; no store exists then and the file is left as it was.
// - noLocation: neither $XDG_DATA_HOME nor a home folder is known;
// - folderUnavailable, lockUnavailable: the folder or the lock file beside the database could not
//   be made or opened (errno in `error`);
// - inUse: another process owns the history;
// - database: the file could not be opened or brought up to date (not a database, read-only, a
//   failed migration, ...), with SQLite's error;
// - newerVersion: the file records migrations this program does not know.
struct HistoryOpenError {
    enum class Kind { noLocation, folderUnavailable, lockUnavailable, inUse, database, newerVersion } kind{};
    int error = 0;
    DatabaseError database;
    std::vector<std::string> unknownMigrations;

    friend bool operator==(const HistoryOpenError&, const HistoryOpenError&) = default;
};

} // namespace kelvarin
