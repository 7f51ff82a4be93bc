#pragma once

#include "FileSystemPrimitives/Uuid.h"
#include "Persistence/DatabaseError.h"
#include "Persistence/DatabaseRow.h"

#include <expected>
#include <string_view>

namespace kelvarin {

// The UUID in a required text column; text that is not a UUID gives the decoding error
// "invalid UUID in column <name>: <text>".
std::expected<Uuid, DatabaseError> uuidColumn(const DatabaseRow& row, std::string_view column);

} // namespace kelvarin
