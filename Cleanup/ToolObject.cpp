/*
 * Saves tool objects to JSON, reads them back, and hashes them. Docker objects get special care:
 * one without a context counts as the desktop engine's, both when it is read and when its engine
 * is asked for. Identity through engine() is therefore looser than equality and the hash, which
 * take the context as stored.
 */
#include "Cleanup/ToolObject.h"

#include "FileSystemPrimitives/JsonFields.h"
#include "Persistence/HashCombine.h"

#include <nlohmann/json.hpp>

namespace kelvarin {

namespace {

constexpr std::string_view desktopContext = "desktop-linux";

} // namespace

nlohmann::json ToolObject::toJson() const {
    // The function is qualified because the member called name hides it here.
    nlohmann::json result{{"kind", std::string(kelvarin::name(kind))}, {"id", id}, {"name", name}};
    if (bytes)
        result["bytes"] = *bytes;
    nlohmann::json factObject = nlohmann::json::object();
    for (const auto& [key, value] : facts)
        factObject[key] = value;
    // Written even when there are no facts, because fromJson reads the key through requiredObject.
    result["facts"] = std::move(factObject);
    if (context)
        result["context"] = *context;
    return result;
}

namespace {

// The facts are an object of texts only.
std::expected<std::map<std::string, std::string>, JsonDecodeError> factsFromJson(const nlohmann::json& json) {
    std::map<std::string, std::string> facts;
    for (const auto& [key, value] : json.items()) {
        // One value that is not text rejects the whole object; no partial facts are returned.
        if (!value.is_string())
            return std::unexpected(json::typeMismatch("facts"));
        facts.emplace(key, value.get<std::string>());
    }
    return facts;
}

} // namespace

std::optional<std::string> ToolObject::engine() const {
    if (!isDocker(kind))
        return context;
    // A Docker object without a context answers "desktop-linux", so isSameObject matches it with
    // one that stores that context.
    return context.value_or(std::string(desktopContext));
}

const char* dockerEngineName(std::string_view context) {
    if (context == desktopContext)
        return "Docker Desktop";
    return context == "rootless" ? "Rootless Docker" : "Docker Engine";
}

std::expected<ToolObject, JsonDecodeError> ToolObject::fromJson(const nlohmann::json& json) {
    ToolObject object;
    json::Reader read;
    read.take(json::caseName<ToolObjectKind>(json, "kind"), object.kind);
    read.take(json::text(json, "id"), object.id);
    read.take(json::text(json, "name"), object.name);
    read.take(json::optionalInteger(json, "bytes"), object.bytes);
    read.take(json::requiredObject(json, "facts", factsFromJson), object.facts);
    read.take(json::optionalText(json, "context"), object.context);
    // Before engines were told apart, Docker's objects came from Docker Desktop only.
    if (!object.context && isDocker(object.kind))
        object.context = std::string(desktopContext);
    return read.result(std::move(object));
}

} // namespace kelvarin

std::size_t std::hash<kelvarin::ToolObject>::operator()(const kelvarin::ToolObject& object) const noexcept {
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, std::string(name(object.kind)));
    kelvarin::hashCombine(seed, object.id);
    kelvarin::hashCombine(seed, object.name);
    kelvarin::hashCombine(seed, object.bytes);
    // The map iterates in key order, so equal facts hash alike whatever order they were inserted
    // in.
    for (const auto& [key, value] : object.facts) {
        kelvarin::hashCombine(seed, key);
        kelvarin::hashCombine(seed, value);
    }
    kelvarin::hashCombine(seed, object.context);
    return seed;
}
