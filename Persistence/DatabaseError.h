#pragma once

#include <sqlite3.h>

#include <string>

namespace SQLite {
class Exception;
}

namespace kelvarin {

// An error of the SQL access layer: SQLite's result code and message, and the statement that
// failed when there was one. Row-decoding errors use SQLITE_ERROR and no statement.
struct DatabaseError {
    int resultCode = SQLITE_ERROR;         // primary result code, e.g. SQLITE_CONSTRAINT, SQLITE_NOTADB
    int extendedResultCode = SQLITE_ERROR; // e.g. SQLITE_CONSTRAINT_CHECK, SQLITE_CONSTRAINT_FOREIGNKEY
    std::string message;
    std::string sql;
    bool whileWriting = false; // it ended a write (or a change of the schema), not a read

    static DatabaseError fromSQLite(const SQLite::Exception& exception, std::string sql = {});
    // A decoding error of SQLITE_ERROR with this message and no statement.
    static DatabaseError decoding(std::string message) {
        return {SQLITE_ERROR, SQLITE_ERROR, std::move(message), {}};
    }
    // Whether it says the file itself is damaged: malformed, or no database at all.
    bool isDamage() const { return resultCode == SQLITE_CORRUPT || resultCode == SQLITE_NOTADB; }

    friend bool operator==(const DatabaseError&, const DatabaseError&) = default;
};

} // namespace kelvarin
