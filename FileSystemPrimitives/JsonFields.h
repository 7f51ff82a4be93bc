#pragma once

#include "FileSystemPrimitives/JsonDecodeError.h"
#include "FileSystemPrimitives/Uuid.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Readers for the keyed JSON forms the program stores and the tools it asks: a missing required
// key, a value of the wrong type or an unparsable UUID each become a JsonDecodeError rather than
// an exception. An optional key may be missing or null; both read as absent.
namespace kelvarin::json {

std::expected<const nlohmann::json*, JsonDecodeError> field(const nlohmann::json& object,
                                                            std::string_view key);
// The member under `key` when it is present and not null; null otherwise.
const nlohmann::json* presentMember(const nlohmann::json& object, std::string_view key);

std::expected<std::string, JsonDecodeError> text(const nlohmann::json& object, std::string_view key);
std::expected<std::optional<std::string>, JsonDecodeError> optionalText(const nlohmann::json& object,
                                                                        std::string_view key);
std::expected<std::vector<std::string>, JsonDecodeError> texts(const nlohmann::json& object,
                                                               std::string_view key);
std::expected<std::int64_t, JsonDecodeError> integer(const nlohmann::json& object, std::string_view key);
std::expected<std::optional<std::int64_t>, JsonDecodeError> optionalInteger(const nlohmann::json& object,
                                                                            std::string_view key);
std::expected<std::uint64_t, JsonDecodeError> unsignedInteger(const nlohmann::json& object,
                                                              std::string_view key);
// A count another program may print with a fraction: any number in the 64-bit range, truncated.
std::expected<std::int64_t, JsonDecodeError> wholeNumber(const nlohmann::json& object, std::string_view key);
std::expected<double, JsonDecodeError> number(const nlohmann::json& object, std::string_view key);
std::expected<std::optional<double>, JsonDecodeError> optionalNumber(const nlohmann::json& object,
                                                                     std::string_view key);
std::expected<bool, JsonDecodeError> boolean(const nlohmann::json& object, std::string_view key);
std::expected<Uuid, JsonDecodeError> uuid(const nlohmann::json& object, std::string_view key);
std::expected<std::optional<Uuid>, JsonDecodeError> optionalUuid(const nlohmann::json& object,
                                                                 std::string_view key);

JsonDecodeError typeMismatch(std::string_view key);
JsonDecodeError corrupted(std::string_view key);

// For another program's answer, where a missing or mistyped key only means there is no value.
template <class T> std::optional<T> orNone(std::expected<T, JsonDecodeError> value) {
    if (!value)
        return std::nullopt;
    return std::move(*value);
}

// A nested object read by `decode` (a function of one json returning expected<T, JsonDecodeError>).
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

// A required array whose elements are each read by `decode`.
template <class Decode>
auto list(const nlohmann::json& object, std::string_view key, Decode decode)
    -> std::expected<std::vector<typename decltype(decode(object))::value_type>, JsonDecodeError> {
    auto member = field(object, key);
    if (!member)
        return std::unexpected(member.error());
    if (!(*member)->is_array())
        return std::unexpected(typeMismatch(key));
    std::vector<typename decltype(decode(object))::value_type> result;
    result.reserve((*member)->size());
    for (const auto& element : **member) {
        auto value = decode(element);
        if (!value)
            return std::unexpected(value.error());
        result.push_back(std::move(*value));
    }
    return result;
}

// Reads a form field by field and keeps the first failure, so a decoder is a list of its fields:
//     json::Reader read;
//     read.take(json::text(object, "name"), item.name);
//     return read.result(std::move(item));
struct Reader {
    std::optional<JsonDecodeError> failure;

    template <class T, class Target> void take(std::expected<T, JsonDecodeError> value, Target& target) {
        if (failure)
            return;
        if (!value)
            failure = std::move(value.error());
        else
            target = std::move(*value);
    }
    // Records a failure found by the decoder itself, unless one came first.
    void fail(JsonDecodeError error) {
        if (!failure)
            failure = std::move(error);
    }
    bool ok() const { return !failure; }

    template <class T> std::expected<T, JsonDecodeError> result(T value) const {
        if (failure)
            return std::unexpected(*failure);
        return value;
    }
};

} // namespace kelvarin::json
