/*
 * Writes a tool object as JSON, reads it back and hashes its four fields; history items embed the
 * result under their own "object" key.
 */
#include "Persistence/HistoryObject.h"

#include "FileSystemPrimitives/JsonFields.h"
#include "Persistence/HashCombine.h"

#include <nlohmann/json.hpp>

namespace kelvarin {

nlohmann::json HistoryObject::toJson() const {
    nlohmann::json json{{"kind", kind}, {"id", id}, {"name", name}};
    // An absent context is left out rather than written as an empty string, so the difference
    // between "not recorded" and "recorded" survives the round trip.
    if (context)
        json["context"] = *context;
    return json;
}

std::expected<HistoryObject, JsonDecodeError> HistoryObject::fromJson(const nlohmann::json& json) {
    HistoryObject object;
    json::Reader read;
    read.take(json::text(json, "kind"), object.kind);
    read.take(json::text(json, "id"), object.id);
    read.take(json::text(json, "name"), object.name);
    read.take(json::optionalText(json, "context"), object.context);
    return read.result(std::move(object));
}

} // namespace kelvarin

std::size_t
std::hash<kelvarin::HistoryObject>::operator()(const kelvarin::HistoryObject& object) const noexcept {
    // An absent context still mixes in a "not set" flag, so it is told apart from a context that
    // is set.
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, object.kind);
    kelvarin::hashCombine(seed, object.id);
    kelvarin::hashCombine(seed, object.name);
    kelvarin::hashCombine(seed, object.context);
    return seed;
}
