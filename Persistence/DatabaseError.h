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
    // For a failure to reach the disk (SQLITE_FULL, SQLITE_CANTOPEN, SQLITE_IOERR) on a disk found
    // full: the system's error (ENOSPC, EDQUOT) and the database's file. 0 and empty otherwise.
    int systemError = 0;
    std::string file;

    static DatabaseError fromSQLite(const SQLite::Exception& exception, std::string sql = {});
    // A decoding error of SQLITE_ERROR with this message and no statement.
    static DatabaseError decoding(std::string message) {
        return {SQLITE_ERROR, SQLITE_ERROR, std::move(message), {}};
    }
    // Whether it says the file itself is damaged: malformed, or no database at all.
    bool isDamage() const { return resultCode == SQLITE_CORRUPT || resultCode == SQLITE_NOTADB; }
    // Whether the disk that holds the file was found full when it failed.
    bool isDiskFull() const { return systemError != 0; }
    // Notes the disk full when this failure is one of reaching `file`'s disk and that disk has no
    // room or no file number left for the user. SQLite cannot tell itself: a journal it could not
    // make reads SQLITE_CANTOPEN with the errno of its read-only retry (ENOENT), so the folder is
    // asked what making a file there meets now.
    void lookAtDisk(const std::string& file);

    friend bool operator==(const DatabaseError&, const DatabaseError&) = default;
};

} // namespace kelvarin
