#pragma once

#include "Persistence/JsonDecodeError.h"
#include "Persistence/JsonFields.h"
#include "Rules/RawText.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Readers for the JSON forms of Review items and their parts, on top of the history's readers:
// case names, lists of texts and nested objects, each failing with a JsonDecodeError.
namespace kelvarin::json {

template <class E>
std::expected<E, JsonDecodeError> caseName(const nlohmann::json& object, std::string_view key) {
    auto raw = text(object, key);
    if (!raw)
        return std::unexpected(raw.error());
    const auto value = fromRawText<E>(*raw);
    if (!value)
        return std::unexpected(JsonDecodeError{JsonDecodeError::Kind::dataCorrupted, std::string(key)});
    return *value;
}

std::expected<std::vector<std::string>, JsonDecodeError> texts(const nlohmann::json& object,
                                                               std::string_view key);

// The member under `key` when it is present and not null; null otherwise.
const nlohmann::json* presentMember(const nlohmann::json& object, std::string_view key);

// An optional nested object read by `decode` (a function of one json returning expected<T, ...>).
template <class Decode>
auto optionalObject(const nlohmann::json& object, std::string_view key, Decode decode)
    -> std::expected<std::optional<typename decltype(decode(object))::value_type>, JsonDecodeError> {
    using T = typename decltype(decode(object))::value_type;
    const auto* member = presentMember(object, key);
    if (member == nullptr)
        return std::optional<T>{};
    if (!member->is_object())
        return std::unexpected(typeMismatch(key));
    auto value = decode(*member);
    if (!value)
        return std::unexpected(value.error());
    return std::optional<T>(std::move(*value));
}

template <class Decode>
auto requiredObject(const nlohmann::json& object, std::string_view key, Decode decode)
    -> std::expected<typename decltype(decode(object))::value_type, JsonDecodeError> {
    auto member = field(object, key);
    if (!member)
        return std::unexpected(member.error());
    if (!(*member)->is_object())
        return std::unexpected(typeMismatch(key));
    return decode(**member);
}

} // namespace kelvarin::json
