/*
 * Carries one SQLite value as a tagged variant, so arguments bound to a statement and columns read
 * from a row share one type. The implicit constructors let a call list mixed C++ values in braces,
 * each landing in one of the variant's alternatives.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kelvarin {

// One positional statement argument or one column value: NULL, integer, real, text or blob.
// Booleans are integers 0 and 1.
struct DatabaseValue {
    using Blob = std::vector<std::uint8_t>;
    std::variant<std::nullptr_t, std::int64_t, double, std::string, Blob> value;

    DatabaseValue() : value(nullptr) {}
    DatabaseValue(std::nullptr_t) : value(nullptr) {}
    DatabaseValue(std::int64_t number) : value(number) {}
    DatabaseValue(int number) : value(static_cast<std::int64_t>(number)) {}
    DatabaseValue(bool flag) : value(static_cast<std::int64_t>(flag ? 1 : 0)) {}
    DatabaseValue(double number) : value(number) {}
    DatabaseValue(std::string text) : value(std::move(text)) {}
    DatabaseValue(std::string_view text) : value(std::string(text)) {}
    // Without this overload a string literal would land in the bool constructor: pointer to bool
    // is a standard conversion and outranks the conversion to std::string.
    DatabaseValue(const char* text) : value(std::string(text)) {}
    DatabaseValue(Blob bytes) : value(std::move(bytes)) {}
    // An empty optional becomes NULL and a filled one converts by its own type, so nullable fields
    // are passed as they stand: an optional holding 5 is stored as the integer 5.
    template <class T> DatabaseValue(const std::optional<T>& optional) : DatabaseValue() {
        if (optional)
            *this = DatabaseValue(*optional);
    }

    bool isNull() const { return std::holds_alternative<std::nullptr_t>(value); }

    friend bool operator==(const DatabaseValue&, const DatabaseValue&) = default;
};

} // namespace kelvarin
