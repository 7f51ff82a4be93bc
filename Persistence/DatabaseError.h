#pragma once

#include <string>

namespace SQLite {
class Exception;
}

namespace kelvarin {

// An error of the SQL access layer: SQLite's result code and message, and the statement that
// failed when there was one. Row-decoding errors use result code 1 (SQLITE_ERROR) and no statement.
struct DatabaseError {
    int resultCode = 1;         // primary result code, e.g. 19 for a constraint, 26 for "not a database"
    int extendedResultCode = 1; // e.g. 275 for a failed CHECK, 787 for a failed foreign key
    std::string message;
    std::string sql;

    static DatabaseError fromSQLite(const SQLite::Exception& exception, std::string sql = {});
    // A decoding error of result code 1 with this message and no statement.
    static DatabaseError decoding(std::string message) { return {1, 1, std::move(message), {}}; }

    friend bool operator==(const DatabaseError&, const DatabaseError&) = default;
};

} // namespace kelvarin
