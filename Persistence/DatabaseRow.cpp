/*
 * Gives a row's values by column name as C++ types. Every getter finds its value through one
 * lookup, and a missing column or an unsuitable type throws a decoding error as a
 * DatabaseException. The optional getters turn NULL into nullopt; the required ones for text,
 * integers and reals build on them and throw instead.
 */
#include "Persistence/DatabaseRow.h"

#include "Persistence/DatabaseException.h"

namespace kelvarin {

namespace {

[[noreturn]] void fail(std::string message) {
    throw DatabaseException(DatabaseError::decoding(std::move(message)));
}

[[noreturn]] void wrongType(std::string_view column) {
    fail("column " + std::string(column) + " holds a value of another type");
}

} // namespace

DatabaseRow::DatabaseRow(std::shared_ptr<const std::vector<std::string>> names,
                         std::vector<DatabaseValue> values)
    : names_(std::move(names)), values_(std::move(values)) {}

// Compares names exactly, case included, and gives the first match when two columns share a name.
// The reference points into this row, so it must not outlive it.
const DatabaseValue& DatabaseRow::value(std::string_view column) const {
    for (std::size_t i = 0; i < names_->size() && i < values_.size(); ++i) {
        if ((*names_)[i] == column)
            return values_[i];
    }
    fail("no such column: " + std::string(column));
}

std::optional<std::string> DatabaseRow::optionalText(std::string_view column) const {
    const auto& v = value(column);
    if (v.isNull())
        return std::nullopt;
    if (const auto* s = std::get_if<std::string>(&v.value))
        return *s;
    wrongType(column);
}

std::string DatabaseRow::text(std::string_view column) const {
    auto v = optionalText(column);
    if (!v)
        fail("NULL in required column " + std::string(column));
    return std::move(*v);
}

std::optional<std::int64_t> DatabaseRow::optionalInteger(std::string_view column) const {
    const auto& v = value(column);
    if (v.isNull())
        return std::nullopt;
    if (const auto* n = std::get_if<std::int64_t>(&v.value))
        return *n;
    wrongType(column);
}

std::int64_t DatabaseRow::integer(std::string_view column) const {
    auto v = optionalInteger(column);
    if (!v)
        fail("NULL in required column " + std::string(column));
    return *v;
}

std::optional<double> DatabaseRow::optionalReal(std::string_view column) const {
    const auto& v = value(column);
    if (v.isNull())
        return std::nullopt;
    if (const auto* d = std::get_if<double>(&v.value))
        return *d;
    // An integer is accepted as a real, so 3 gives 3.0; beyond 2^53 the conversion may round. The
    // reverse does not hold: optionalInteger refuses a stored 3.0.
    if (const auto* n = std::get_if<std::int64_t>(&v.value))
        return static_cast<double>(*n);
    wrongType(column);
}

double DatabaseRow::real(std::string_view column) const {
    auto v = optionalReal(column);
    if (!v)
        fail("NULL in required column " + std::string(column));
    return *v;
}

// Text is copied byte for byte, so "ab" gives 0x61 0x62, while numbers are refused.
DatabaseValue::Blob DatabaseRow::blob(std::string_view column) const {
    const auto& v = value(column);
    if (const auto* b = std::get_if<DatabaseValue::Blob>(&v.value))
        return *b;
    // A payload written as text by hand is still its bytes.
    if (const auto* s = std::get_if<std::string>(&v.value))
        return DatabaseValue::Blob(s->begin(), s->end());
    // NULL matches neither type above and gets its own message here, before the one for a wrong
    // type.
    if (v.isNull())
        fail("NULL in required column " + std::string(column));
    wrongType(column);
}

} // namespace kelvarin
