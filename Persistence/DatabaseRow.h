#pragma once

#include "Persistence/DatabaseValue.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// One fetched row; columns are read by name. A missing column, a NULL in a required read or a
// value of another type throws a DatabaseException (SQLITE_ERROR), which the queue reports.
class DatabaseRow final {
public:
    DatabaseRow(std::shared_ptr<const std::vector<std::string>> names, std::vector<DatabaseValue> values);

    const DatabaseValue& value(std::string_view column) const;
    bool isNull(std::string_view column) const { return value(column).isNull(); }

    std::string text(std::string_view column) const;
    std::optional<std::string> optionalText(std::string_view column) const;
    std::int64_t integer(std::string_view column) const;
    std::optional<std::int64_t> optionalInteger(std::string_view column) const;
    // Integers read as reals too: SQLite may hand back a whole number stored in a REAL column.
    double real(std::string_view column) const;
    std::optional<double> optionalReal(std::string_view column) const;
    bool boolean(std::string_view column) const { return integer(column) != 0; }
    DatabaseValue::Blob blob(std::string_view column) const;

private:
    std::shared_ptr<const std::vector<std::string>> names_;
    std::vector<DatabaseValue> values_;
};

} // namespace kelvarin
