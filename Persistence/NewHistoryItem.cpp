/*
 * Converts the record of an item to and from JSON, and hashes it. Writing and reading share the
 * same keys, so a renamed key has to change on both sides or stored records stop decoding. Reading
 * fills a default item field by field through one reader, whose result is either the item or a
 * decode error.
 */
#include "Persistence/NewHistoryItem.h"

#include "FileSystemPrimitives/JsonFields.h"
#include "Persistence/HashCombine.h"

#include <nlohmann/json.hpp>

namespace kelvarin {

nlohmann::json NewHistoryItem::toJson() const {
    nlohmann::json json{{"id", id.text()}, {"originalPath", originalPath}, {"identity", identity.toJson()}};
    // An empty optional leaves its key out instead of writing null, while a present 0 is still
    // written, because the test asks whether a value is held.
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
    json::Reader read;
    read.take(json::uuid(json, "id"), item.id);
    read.take(json::text(json, "originalPath"), item.originalPath);
    read.take(json::requiredObject(json, "identity", FileIdentity::fromJson), item.identity);
    read.take(json::optionalInteger(json, "allocatedSize"), item.allocatedSize);
    read.take(json::optionalText(json, "ruleID"), item.ruleID);
    read.take(json::text(json, "sourceModule"), item.sourceModule);
    read.take(json::text(json, "action"), item.action);
    read.take(json::optionalUuid(json, "companionOf"), item.companionOf);
    read.take(json::optionalObject(json, "object", HistoryObject::fromJson), item.object);
    return read.result(std::move(item));
}

} // namespace kelvarin

// Takes in the same nine fields as the defaulted equality, so equal items hash alike. Being
// noexcept, it ends the program if combining a field throws.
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
