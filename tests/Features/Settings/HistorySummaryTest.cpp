#include "Features/Settings/HistorySummary.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kelvarin {
namespace {

// What the History pane says of a history it could not read or write: SQLite's own words, or for a
// disk found full that it is full, in the system's words, with the history's place.
TEST(HistoryReadFailure, SaysTheDatabasesWordsOrThatTheDiskIsFull) {
    const auto failure = [](int code, const char* message, int systemError, bool writing) {
        DatabaseError database{code, code, message, {}};
        database.whileWriting = writing;
        database.systemError = systemError;
        if (systemError != 0)
            database.file = "/h/history.sqlite";
        return HistoryStoreError(database);
    };
    struct Case {
        const char* name;
        HistoryStoreError error;
        const char* says;
    };
    const Case cases[] = {
        {.name = "a full disk while clearing",
         .error = failure(SQLITE_CANTOPEN, "unable to open database file", ENOSPC, true),
         .says = "The history could not be written because its disk is full: No space left on device. The "
                 "history is kept in /h/history.sqlite."},
        {.name = "another failure",
         .error = failure(SQLITE_IOERR, "disk I/O error", 0, false),
         .says = "disk I/O error"},
        {.name = "the history's own refusal",
         .error = HistoryStoreError(HistoryError::sessionNotFound(Uuid::random())),
         .says = "The cleanup history could not be read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(historyReadFailure(c.error), c.says);
    }
}

} // namespace
} // namespace kelvarin
