/*
 * Declares lookups that take one value of a given type out of a JSON object by its key. Each hands
 * back either the value or a JsonDecodeError, so a caller must test the result before using it.
 * The optional forms wrap an optional inside the expected, which keeps an error apart from a
 * success that holds no value.
 */
#pragma once

#include "Persistence/JsonDecodeError.h"
#include "FileSystemPrimitives/Uuid.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin::json {

// Readers for the keyed JSON forms of the history's records: a missing required key, a value of
// the wrong type or an unparsable UUID each become a JsonDecodeError rather than an exception.
std::expected<const nlohmann::json*, JsonDecodeError> field(const nlohmann::json& object,
                                                            std::string_view key);
std::expected<std::string, JsonDecodeError> text(const nlohmann::json& object, std::string_view key);
// Test twice: first the expected for an error, then the optional for a value.
std::expected<std::optional<std::string>, JsonDecodeError> optionalText(const nlohmann::json& object,
                                                                        std::string_view key);
std::expected<std::int64_t, JsonDecodeError> integer(const nlohmann::json& object, std::string_view key);
std::expected<std::optional<std::int64_t>, JsonDecodeError> optionalInteger(const nlohmann::json& object,
                                                                            std::string_view key);
// Covers values above the signed range: 9223372036854775808 fits here but not in the int64 of
// `integer`.
std::expected<std::uint64_t, JsonDecodeError> unsignedInteger(const nlohmann::json& object,
                                                              std::string_view key);
// A double holds whole numbers exactly only up to 2^53, so large counts belong in the integer
// forms.
std::expected<double, JsonDecodeError> number(const nlohmann::json& object, std::string_view key);
std::expected<std::optional<double>, JsonDecodeError> optionalNumber(const nlohmann::json& object,
                                                                     std::string_view key);
std::expected<bool, JsonDecodeError> boolean(const nlohmann::json& object, std::string_view key);
std::expected<Uuid, JsonDecodeError> uuid(const nlohmann::json& object, std::string_view key);
std::expected<std::optional<Uuid>, JsonDecodeError> optionalUuid(const nlohmann::json& object,
                                                                 std::string_view key);

// Gives the bare error, which the caller wraps in std::unexpected. ItemOutcome::fromJson passes
// the case name when the inner value is no object, and an empty key when the outermost one is not.
JsonDecodeError typeMismatch(std::string_view key);

} // namespace kelvarin::json
