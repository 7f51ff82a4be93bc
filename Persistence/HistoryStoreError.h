#pragma once

#include "Persistence/DatabaseError.h"
#include "Persistence/HistoryError.h"

#include <expected>
#include <variant>

namespace kelvarin {

// A store operation fails with what the store refused or with the database's own error, which
// passes through unchanged (the write rolled back).
struct HistoryStoreError {
    std::variant<HistoryError, DatabaseError> error;

    HistoryStoreError(HistoryError history) : error(std::move(history)) {}
    HistoryStoreError(DatabaseError database) : error(std::move(database)) {}

    const HistoryError* history() const { return std::get_if<HistoryError>(&error); }
    const DatabaseError* database() const { return std::get_if<DatabaseError>(&error); }

    friend bool operator==(const HistoryStoreError&, const HistoryStoreError&) = default;
};

template <class T> using HistoryResult = std::expected<T, HistoryStoreError>;

} // namespace kelvarin
