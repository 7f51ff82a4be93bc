#include "Cleanup/ToolObject.h"

#include "Cleanup/ItemJson.h"
#include "Persistence/HashCombine.h"

#include <nlohmann/json.hpp>

namespace kelvarin {

nlohmann::json ToolObject::toJson() const {
    nlohmann::json result{{"kind", std::string(rawText(kind))}, {"id", id}, {"name", name}};
    if (bytes)
        result["bytes"] = *bytes;
    nlohmann::json factObject = nlohmann::json::object();
    for (const auto& [key, value] : facts)
        factObject[key] = value;
    result["facts"] = std::move(factObject);
    return result;
}

std::expected<ToolObject, JsonDecodeError> ToolObject::fromJson(const nlohmann::json& json) {
    auto kind = json::caseName<ToolObjectKind>(json, "kind");
    if (!kind)
        return std::unexpected(kind.error());
    auto id = json::text(json, "id");
    if (!id)
        return std::unexpected(id.error());
    auto name = json::text(json, "name");
    if (!name)
        return std::unexpected(name.error());
    auto bytes = json::optionalInteger(json, "bytes");
    if (!bytes)
        return std::unexpected(bytes.error());
    auto factObject = json::field(json, "facts");
    if (!factObject)
        return std::unexpected(factObject.error());
    if (!(*factObject)->is_object())
        return std::unexpected(json::typeMismatch("facts"));
    std::map<std::string, std::string> facts;
    for (const auto& [key, value] : (*factObject)->items()) {
        if (!value.is_string())
            return std::unexpected(json::typeMismatch("facts"));
        facts.emplace(key, value.get<std::string>());
    }
    return ToolObject{*kind, std::move(*id), std::move(*name), *bytes, std::move(facts)};
}

} // namespace kelvarin

std::size_t std::hash<kelvarin::ToolObject>::operator()(const kelvarin::ToolObject& object) const noexcept {
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, std::string(rawText(object.kind)));
    kelvarin::hashCombine(seed, object.id);
    kelvarin::hashCombine(seed, object.name);
    kelvarin::hashCombine(seed, object.bytes);
    for (const auto& [key, value] : object.facts) {
        kelvarin::hashCombine(seed, key);
        kelvarin::hashCombine(seed, value);
    }
    return seed;
}
