/*
 * Reads an enumeration from a JSON string member, passing on the error when the text cannot be
 * read.
 */
#pragma once

#include "FileSystemPrimitives/JsonFields.h"
#include "Rules/RawText.h"

#include <expected>
#include <string>
#include <string_view>

namespace kelvarin::json {

// A rule enumeration stored as its case name.
template <class E>
std::expected<E, JsonDecodeError> caseName(const nlohmann::json& object, std::string_view key) {
    auto raw = text(object, key);
    if (!raw)
        return std::unexpected(raw.error());
    // Text that matches no case is reported as corrupted, never replaced by a default.
    const auto value = fromRawText<E>(*raw);
    if (!value)
        return std::unexpected(corrupted(key));
    return *value;
}

} // namespace kelvarin::json
