#include "Persistence/DatabaseError.h"

#include <SQLiteCpp/Exception.h>

namespace kelvarin {

namespace {
// An extended result code keeps its primary code in the low eight bits.
constexpr int primaryCodeBits = 0xFF;
} // namespace

DatabaseError DatabaseError::fromSQLite(const SQLite::Exception& exception, std::string sql) {
    int extended = exception.getExtendedErrorCode();
    int primary = exception.getErrorCode();
    // SQLiteCpp reports -1 for its own misuse errors (a wrong column name, a type it cannot give).
    if (primary < 0)
        primary = SQLITE_ERROR;
    if (extended < 0)
        extended = primary;
    return {primary & primaryCodeBits, extended, exception.what(), std::move(sql)};
}

} // namespace kelvarin
