#pragma once

#include "Persistence/DatabaseError.h"

#include <exception>

namespace kelvarin {

// Carries a DatabaseError through the statements of one database access. It never leaves the
// module: the database queue turns it back into an error result.
class DatabaseException final : public std::exception {
public:
    explicit DatabaseException(DatabaseError error) : error_(std::move(error)) {}
    const DatabaseError& error() const noexcept { return error_; }
    const char* what() const noexcept override { return error_.message.c_str(); }

private:
    DatabaseError error_;
};

} // namespace kelvarin
