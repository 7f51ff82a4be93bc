#include "Persistence/DatabaseError.h"

#include <SQLiteCpp/Exception.h>

namespace kelvarin {

DatabaseError DatabaseError::fromSQLite(const SQLite::Exception& exception, std::string sql) {
    int extended = exception.getExtendedErrorCode();
    int primary = exception.getErrorCode();
    // SQLiteCpp reports -1 for its own misuse errors (a wrong column name, a type it cannot give).
    if (primary < 0)
        primary = 1;
    if (extended < 0)
        extended = primary;
    return {primary & 0xFF, extended, exception.what(), std::move(sql)};
}

} // namespace kelvarin
