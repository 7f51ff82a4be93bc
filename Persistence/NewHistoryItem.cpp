#include "Persistence/NewHistoryItem.h"

#include "Persistence/HashCombine.h"
#include "Persistence/JsonFields.h"

#include <nlohmann/json.hpp>

namespace kelvarin {

nlohmann::json NewHistoryItem::toJson() const {
    nlohmann::json json{{"id", id.text()}, {"originalPath", originalPath}, {"identity", identity.toJson()}};
    if (allocatedSize)
        json["allocatedSize"] = *allocatedSize;
    if (ruleID)
        json["ruleID"] = *ruleID;
    json["sourceModule"] = sourceModule;
    json["action"] = action;
    if (companionOf)
        json["companionOf"] = companionOf->text();
    if (object)
        json["object"] = object->toJson();
    return json;
}

std::expected<NewHistoryItem, JsonDecodeError> NewHistoryItem::fromJson(const nlohmann::json& json) {
    NewHistoryItem item;
    auto id = json::uuid(json, "id");
    if (!id)
        return std::unexpected(id.error());
    item.id = *id;
    auto path = json::text(json, "originalPath");
    if (!path)
        return std::unexpected(path.error());
    item.originalPath = std::move(*path);
    auto identityField = json::field(json, "identity");
    if (!identityField)
        return std::unexpected(identityField.error());
    auto identity = FileIdentity::fromJson(**identityField);
    if (!identity)
        return std::unexpected(identity.error());
    item.identity = std::move(*identity);
    auto allocated = json::optionalInteger(json, "allocatedSize");
    if (!allocated)
        return std::unexpected(allocated.error());
    item.allocatedSize = *allocated;
    auto rule = json::optionalText(json, "ruleID");
    if (!rule)
        return std::unexpected(rule.error());
    item.ruleID = std::move(*rule);
    auto module = json::text(json, "sourceModule");
    if (!module)
        return std::unexpected(module.error());
    item.sourceModule = std::move(*module);
    auto action = json::text(json, "action");
    if (!action)
        return std::unexpected(action.error());
    item.action = std::move(*action);
    auto companion = json::optionalUuid(json, "companionOf");
    if (!companion)
        return std::unexpected(companion.error());
    item.companionOf = *companion;
    if (json.contains("object") && !json.at("object").is_null()) {
        auto object = HistoryObject::fromJson(json.at("object"));
        if (!object)
            return std::unexpected(object.error());
        item.object = std::move(*object);
    }
    return item;
}

} // namespace kelvarin

std::size_t
std::hash<kelvarin::NewHistoryItem>::operator()(const kelvarin::NewHistoryItem& item) const noexcept {
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, item.id);
    kelvarin::hashCombine(seed, item.originalPath);
    kelvarin::hashCombine(seed, item.identity);
    kelvarin::hashCombine(seed, item.allocatedSize);
    kelvarin::hashCombine(seed, item.ruleID);
    kelvarin::hashCombine(seed, item.sourceModule);
    kelvarin::hashCombine(seed, item.action);
    kelvarin::hashCombine(seed, item.companionOf);
    kelvarin::hashCombine(seed, item.object);
    return seed;
}
