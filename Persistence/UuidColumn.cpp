/*
 * Reads a text column as a UUID, turning both a thrown DatabaseException and unparsable text into
 * a returned error. Other exceptions still reach the caller.
 */
#include "Persistence/UuidColumn.h"

#include "Persistence/DatabaseException.h"

namespace kelvarin {

std::expected<Uuid, DatabaseError> uuidColumn(const DatabaseRow& row, std::string_view column) {
    try {
        const auto text = row.text(column);
        if (auto uuid = Uuid::parse(text))
            return *uuid;
        return std::unexpected(
            DatabaseError::decoding("invalid UUID in column " + std::string(column) + ": " + text));
    } catch (const DatabaseException& exception) {
        return std::unexpected(exception.error());
    }
}

} // namespace kelvarin
