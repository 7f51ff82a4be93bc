#include "Persistence/HistoryItem.h"

#include "Persistence/DatabaseException.h"
#include "Persistence/DatabaseRow.h"
#include "Persistence/HashCombine.h"
#include "Persistence/JsonFields.h"
#include "Persistence/UuidColumn.h"

#include <nlohmann/json.hpp>

namespace kelvarin {

std::expected<HistoryItem, DatabaseError> HistoryItem::fromRow(const DatabaseRow& row) {
    try {
        HistoryItem item;
        const auto statusText = row.text("status");
        const auto status = itemStatusFromRawValue(statusText);
        if (!status)
            return std::unexpected(DatabaseError::decoding("invalid item status: " + statusText));
        item.status = *status;

        const auto companion = row.optionalText("companion_of");
        const auto objectKind = row.optionalText("object_kind");
        const auto objectID = row.optionalText("object_id");
        const auto objectName = row.optionalText("object_name");
        if (objectKind && objectID)
            item.object = HistoryObject{*objectKind, *objectID, objectName.value_or(*objectID)};

        item.identity = FileIdentity{row.text("volume_uuid"), inodeFromStored(row.integer("inode")),
                                     row.integer("logical_size"), row.real("modification_date")};

        auto id = uuidColumn(row, "id");
        if (!id)
            return std::unexpected(id.error());
        item.id = *id;
        auto session = uuidColumn(row, "session_id");
        if (!session)
            return std::unexpected(session.error());
        item.sessionID = *session;

        item.originalPath = row.text("original_path");
        item.sourceModule = row.text("source_module");
        item.action = row.text("action");
        item.trashPath = row.optionalText("trash_path");
        item.restoredPath = row.optionalText("restored_path");
        item.ruleID = row.optionalText("rule_id");
        item.reason = row.optionalText("reason");
        item.allocatedSize = row.optionalInteger("allocated_size");
        item.freedBytes = row.optionalInteger("freed_bytes");
        item.createdAt = row.real("created_at");
        item.updatedAt = row.real("updated_at");
        // A companion link that does not parse only loses the link, not the row.
        if (companion)
            item.companionOf = Uuid::parse(*companion);
        return item;
    } catch (const DatabaseException& exception) {
        return std::unexpected(exception.error());
    }
}

nlohmann::json HistoryItem::toJson() const {
    nlohmann::json json{{"id", id.text()}, {"sessionID", sessionID.text()}, {"originalPath", originalPath}};
    if (trashPath)
        json["trashPath"] = *trashPath;
    if (restoredPath)
        json["restoredPath"] = *restoredPath;
    json["identity"] = identity.toJson();
    if (allocatedSize)
        json["allocatedSize"] = *allocatedSize;
    if (ruleID)
        json["ruleID"] = *ruleID;
    json["sourceModule"] = sourceModule;
    json["action"] = action;
    json["status"] = rawValue(status);
    if (reason)
        json["reason"] = *reason;
    if (freedBytes)
        json["freedBytes"] = *freedBytes;
    if (companionOf)
        json["companionOf"] = companionOf->text();
    if (object)
        json["object"] = object->toJson();
    json["createdAt"] = createdAt;
    json["updatedAt"] = updatedAt;
    return json;
}

std::expected<HistoryItem, JsonDecodeError> HistoryItem::fromJson(const nlohmann::json& json) {
    HistoryItem item;
#define KELVARIN_READ(target, expression)                                                                    \
    {                                                                                                        \
        auto value = (expression);                                                                           \
        if (!value)                                                                                          \
            return std::unexpected(value.error());                                                           \
        target = std::move(*value);                                                                          \
    }
    KELVARIN_READ(item.id, json::uuid(json, "id"))
    KELVARIN_READ(item.sessionID, json::uuid(json, "sessionID"))
    KELVARIN_READ(item.originalPath, json::text(json, "originalPath"))
    KELVARIN_READ(item.trashPath, json::optionalText(json, "trashPath"))
    KELVARIN_READ(item.restoredPath, json::optionalText(json, "restoredPath")) {
        auto identityField = json::field(json, "identity");
        if (!identityField)
            return std::unexpected(identityField.error());
        KELVARIN_READ(item.identity, FileIdentity::fromJson(**identityField))
    }
    KELVARIN_READ(item.allocatedSize, json::optionalInteger(json, "allocatedSize"))
    KELVARIN_READ(item.ruleID, json::optionalText(json, "ruleID"))
    KELVARIN_READ(item.sourceModule, json::text(json, "sourceModule"))
    KELVARIN_READ(item.action, json::text(json, "action")) {
        auto statusText = json::text(json, "status");
        if (!statusText)
            return std::unexpected(statusText.error());
        const auto status = itemStatusFromRawValue(*statusText);
        if (!status)
            return std::unexpected(JsonDecodeError{JsonDecodeError::Kind::dataCorrupted, "status"});
        item.status = *status;
    }
    KELVARIN_READ(item.reason, json::optionalText(json, "reason"))
    KELVARIN_READ(item.freedBytes, json::optionalInteger(json, "freedBytes"))
    KELVARIN_READ(item.companionOf, json::optionalUuid(json, "companionOf"))
    if (json.contains("object") && !json.at("object").is_null()) {
        KELVARIN_READ(item.object, HistoryObject::fromJson(json.at("object")))
    }
    KELVARIN_READ(item.createdAt, json::number(json, "createdAt"))
    KELVARIN_READ(item.updatedAt, json::number(json, "updatedAt"))
#undef KELVARIN_READ
    return item;
}

} // namespace kelvarin

std::size_t std::hash<kelvarin::HistoryItem>::operator()(const kelvarin::HistoryItem& item) const noexcept {
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, item.id);
    kelvarin::hashCombine(seed, item.sessionID);
    kelvarin::hashCombine(seed, item.originalPath);
    kelvarin::hashCombine(seed, item.trashPath);
    kelvarin::hashCombine(seed, item.restoredPath);
    kelvarin::hashCombine(seed, item.identity);
    kelvarin::hashCombine(seed, item.allocatedSize);
    kelvarin::hashCombine(seed, item.ruleID);
    kelvarin::hashCombine(seed, item.sourceModule);
    kelvarin::hashCombine(seed, item.action);
    kelvarin::hashCombine(seed, item.status);
    kelvarin::hashCombine(seed, item.reason);
    kelvarin::hashCombine(seed, item.freedBytes);
    kelvarin::hashCombine(seed, item.companionOf);
    kelvarin::hashCombine(seed, item.object);
    kelvarin::hashCombine(seed, item.createdAt);
    kelvarin::hashCombine(seed, item.updatedAt);
    return seed;
}
