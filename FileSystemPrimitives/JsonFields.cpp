/*
 * Reads typed members out of a parsed JSON object, giving either the value or an error that
 * carries the member's key. Required readers go through field, which tells a missing key from a
 * wrong type; optional ones go through presentMember, which turns absence into a null pointer.
 * Where a type has both kinds of reader, they share one converter, so both accept the same values.
 * No state is kept, and the pointers handed out refer into the caller's JSON, so they hold only
 * while it lives unmodified.
 */
#include "FileSystemPrimitives/JsonFields.h"

namespace kelvarin::json {

JsonDecodeError typeMismatch(std::string_view key) {
    return {JsonDecodeError::Kind::typeMismatch, std::string(key)};
}

// For a value of the right JSON type whose content does not parse, such as a string that is no
// UUID.
JsonDecodeError corrupted(std::string_view key) {
    return {JsonDecodeError::Kind::dataCorrupted, std::string(key)};
}

// A null member counts as found, so required readers report it as typeMismatch, not keyNotFound.
std::expected<const nlohmann::json*, JsonDecodeError> field(const nlohmann::json& object,
                                                            std::string_view key) {
    // On a non-object, find yields end(), which would be reported as a missing key instead of a
    // wrong type.
    if (!object.is_object())
        return std::unexpected(typeMismatch(key));
    const auto found = object.find(key);
    if (found == object.end())
        return std::unexpected(JsonDecodeError{JsonDecodeError::Kind::keyNotFound, std::string(key)});
    return &*found;
}

// A non-object, a missing key and a null all give nullptr, so the optional readers answer these
// with an empty optional, not an error.
const nlohmann::json* presentMember(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

namespace {

std::expected<std::string, JsonDecodeError> textValue(const nlohmann::json& value, std::string_view key) {
    if (!value.is_string())
        return std::unexpected(typeMismatch(key));
    return value.get<std::string>();
}

std::expected<std::int64_t, JsonDecodeError> integerValue(const nlohmann::json& value, std::string_view key) {
    if (value.is_number_integer()) {
        // get converts without a range check: 9223372036854775808, held as unsigned, would come
        // back negative. 9223372036854775807 still passes.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            return std::unexpected(typeMismatch(key));
        return value.get<std::int64_t>();
    }
    // Floating-point values end here too, even 3.0; wholeNumber is the reader that takes them.
    return std::unexpected(typeMismatch(key));
}

// Integers are accepted as well; beyond 2^53 the conversion to double may round them.
std::expected<double, JsonDecodeError> numberValue(const nlohmann::json& value, std::string_view key) {
    if (!value.is_number())
        return std::unexpected(typeMismatch(key));
    return value.get<double>();
}

std::expected<Uuid, JsonDecodeError> uuidValue(const nlohmann::json& value, std::string_view key) {
    auto raw = textValue(value, key);
    if (!raw)
        return std::unexpected(raw.error());
    auto parsed = Uuid::parse(*raw);
    if (!parsed)
        return std::unexpected(corrupted(key));
    return *parsed;
}

} // namespace

std::expected<std::string, JsonDecodeError> text(const nlohmann::json& object, std::string_view key) {
    auto value = field(object, key);
    if (!value)
        return std::unexpected(value.error());
    return textValue(**value, key);
}

std::expected<std::optional<std::string>, JsonDecodeError> optionalText(const nlohmann::json& object,
                                                                        std::string_view key) {
    const auto* value = presentMember(object, key);
    if (value == nullptr)
        return std::optional<std::string>{};
    // Only absence and null are forgiven: {"a": null} gives an empty optional for "a", {"a": 5} a
    // typeMismatch.
    auto read = textValue(*value, key);
    if (!read)
        return std::unexpected(read.error());
    return std::optional<std::string>(std::move(*read));
}

// All or nothing: one element that is not a string fails the whole read, and the error names the
// array's key, not the element. An empty array gives an empty vector.
std::expected<std::vector<std::string>, JsonDecodeError> texts(const nlohmann::json& object,
                                                               std::string_view key) {
    auto member = field(object, key);
    if (!member)
        return std::unexpected(member.error());
    if (!(*member)->is_array())
        return std::unexpected(typeMismatch(key));
    std::vector<std::string> result;
    result.reserve((*member)->size());
    for (const auto& element : **member) {
        if (!element.is_string())
            return std::unexpected(typeMismatch(key));
        result.push_back(element.get<std::string>());
    }
    return result;
}

std::expected<std::int64_t, JsonDecodeError> integer(const nlohmann::json& object, std::string_view key) {
    auto value = field(object, key);
    if (!value)
        return std::unexpected(value.error());
    return integerValue(**value, key);
}

std::expected<std::optional<std::int64_t>, JsonDecodeError> optionalInteger(const nlohmann::json& object,
                                                                            std::string_view key) {
    const auto* value = presentMember(object, key);
    if (value == nullptr)
        return std::optional<std::int64_t>{};
    auto read = integerValue(*value, key);
    if (!read)
        return std::unexpected(read.error());
    return std::optional<std::int64_t>(*read);
}

std::expected<std::uint64_t, JsonDecodeError> unsignedInteger(const nlohmann::json& object,
                                                              std::string_view key) {
    auto value = field(object, key);
    if (!value)
        return std::unexpected(value.error());
    if (!(*value)->is_number_integer())
        return std::unexpected(typeMismatch(key));
    // Must come before the signed read below, since values above INT64_MAX exist only in unsigned
    // storage; 18446744073709551615 is returned intact here.
    if ((*value)->is_number_unsigned())
        return (*value)->get<std::uint64_t>();
    const auto signedValue = (*value)->get<std::int64_t>();
    // Signed storage can also hold non-negative values, for example in JSON built from an int, so
    // the sign decides and not the storage type.
    if (signedValue < 0)
        return std::unexpected(typeMismatch(key));
    return static_cast<std::uint64_t>(signedValue);
}

std::expected<std::int64_t, JsonDecodeError> wholeNumber(const nlohmann::json& object, std::string_view key) {
    auto value = field(object, key);
    if (!value)
        return std::unexpected(value.error());
    const auto& found = **value;
    if (found.is_number_float()) {
        // Inside the 64-bit range with room for the rounding of a double near its ends.
        const double number = found.get<double>();
        // Casting a double outside the 64-bit range is undefined, so 9.3e18 is refused first. The
        // negated form also refuses NaN, for which both comparisons are false.
        if (!(number >= -9.2e18 && number <= 9.2e18))
            return std::unexpected(typeMismatch(key));
        // The cast cuts toward zero: 2.7 gives 2 and -2.7 gives -2.
        return static_cast<std::int64_t>(number);
    }
    // Integers skip the 9.2e18 bound, as no rounding is involved, and may use the full signed
    // range.
    return integerValue(found, key);
}

std::expected<double, JsonDecodeError> number(const nlohmann::json& object, std::string_view key) {
    auto value = field(object, key);
    if (!value)
        return std::unexpected(value.error());
    return numberValue(**value, key);
}

std::expected<std::optional<double>, JsonDecodeError> optionalNumber(const nlohmann::json& object,
                                                                     std::string_view key) {
    const auto* value = presentMember(object, key);
    if (value == nullptr)
        return std::optional<double>{};
    auto read = numberValue(*value, key);
    if (!read)
        return std::unexpected(read.error());
    return std::optional<double>(*read);
}

std::expected<bool, JsonDecodeError> boolean(const nlohmann::json& object, std::string_view key) {
    auto value = field(object, key);
    if (!value)
        return std::unexpected(value.error());
    // No conversion from other types: 1 and "true" are both a typeMismatch.
    if (!(*value)->is_boolean())
        return std::unexpected(typeMismatch(key));
    return (*value)->get<bool>();
}

std::expected<Uuid, JsonDecodeError> uuid(const nlohmann::json& object, std::string_view key) {
    auto value = field(object, key);
    if (!value)
        return std::unexpected(value.error());
    return uuidValue(**value, key);
}

std::expected<std::optional<Uuid>, JsonDecodeError> optionalUuid(const nlohmann::json& object,
                                                                 std::string_view key) {
    const auto* value = presentMember(object, key);
    if (value == nullptr)
        return std::optional<Uuid>{};
    // A present string that is no UUID fails as dataCorrupted instead of passing for an absent
    // one.
    auto read = uuidValue(*value, key);
    if (!read)
        return std::unexpected(read.error());
    return std::optional<Uuid>(*read);
}

} // namespace kelvarin::json
