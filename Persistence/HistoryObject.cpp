#include "Persistence/HistoryObject.h"

#include "Persistence/HashCombine.h"
#include "Persistence/JsonFields.h"

#include <nlohmann/json.hpp>

namespace kelvarin {

nlohmann::json HistoryObject::toJson() const {
    return nlohmann::json{{"kind", kind}, {"id", id}, {"name", name}};
}

std::expected<HistoryObject, JsonDecodeError> HistoryObject::fromJson(const nlohmann::json& json) {
    auto kind = json::text(json, "kind");
    if (!kind)
        return std::unexpected(kind.error());
    auto id = json::text(json, "id");
    if (!id)
        return std::unexpected(id.error());
    auto name = json::text(json, "name");
    if (!name)
        return std::unexpected(name.error());
    return HistoryObject{std::move(*kind), std::move(*id), std::move(*name)};
}

} // namespace kelvarin

std::size_t
std::hash<kelvarin::HistoryObject>::operator()(const kelvarin::HistoryObject& object) const noexcept {
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, object.kind);
    kelvarin::hashCombine(seed, object.id);
    kelvarin::hashCombine(seed, object.name);
    return seed;
}
