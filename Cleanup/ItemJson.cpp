/*
 * Reads JSON members in two ways: a strict list of strings, and a lenient lookup that reports no
 * errors.
 */
#include "Cleanup/ItemJson.h"

namespace kelvarin::json {

// All or nothing: one element that is not a string fails the whole list, with the error naming the
// key. An empty array gives an empty list.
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

// The pointer leads into the given object, so it must not outlive it.
const nlohmann::json* presentMember(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

} // namespace kelvarin::json
