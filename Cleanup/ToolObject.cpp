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

namespace {

// The facts are an object of texts only.
std::expected<std::map<std::string, std::string>, JsonDecodeError> factsFromJson(const nlohmann::json& json) {
    std::map<std::string, std::string> facts;
    for (const auto& [key, value] : json.items()) {
        if (!value.is_string())
            return std::unexpected(json::typeMismatch("facts"));
        facts.emplace(key, value.get<std::string>());
    }
    return facts;
}

} // namespace

std::expected<ToolObject, JsonDecodeError> ToolObject::fromJson(const nlohmann::json& json) {
    ToolObject object;
    json::Reader read;
    read.take(json::caseName<ToolObjectKind>(json, "kind"), object.kind);
    read.take(json::text(json, "id"), object.id);
    read.take(json::text(json, "name"), object.name);
    read.take(json::optionalInteger(json, "bytes"), object.bytes);
    read.take(json::requiredObject(json, "facts", factsFromJson), object.facts);
    return read.result(std::move(object));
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
