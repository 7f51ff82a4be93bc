/*
 * Turns a history item into its outside forms and back: a row of `items` into the struct, the
 * struct into JSON and JSON into the struct, plus a hash over its fields. fromRow reports a bad
 * row as a DatabaseError value rather than an exception, which lets a caller reading a list decide
 * whether to drop the row or fail. A new field has to be added to the row reader, both JSON
 * directions and the hash alike.
 */
#include "Persistence/HistoryItem.h"

#include "FileSystemPrimitives/JsonFields.h"
#include "Persistence/DatabaseException.h"
#include "Persistence/DatabaseRow.h"
#include "Persistence/HashCombine.h"
#include "Persistence/UuidColumn.h"

#include <nlohmann/json.hpp>

namespace kelvarin {

std::expected<HistoryItem, DatabaseError> HistoryItem::fromRow(const DatabaseRow& row) {
    try {
        HistoryItem item;
        // The status is read first, so a row with several faults is reported by its unknown status
        // text.
        const auto statusText = row.text("status");
        const auto status = parse<ItemStatus>(statusText);
        if (!status)
            return std::unexpected(DatabaseError::decoding("invalid item status: " + statusText));
        item.status = *status;

        // A NULL here means the item is nobody's companion. The text is read now but parsed at the
        // end, where a bad value is tolerated; a column of another type still throws and fails the
        // row.
        const auto companion = row.optionalText("companion_of");
        const auto objectKind = row.optionalText("object_kind");
        const auto objectID = row.optionalText("object_id");
        const auto objectName = row.optionalText("object_name");
        // An object needs both its kind and its id; with either one NULL the item has no object at
        // all. A missing name falls back to the id, so kind "image", id "abc" and no name give the
        // name "abc".
        if (objectKind && objectID)
            item.object = HistoryObject{*objectKind, *objectID, objectName.value_or(*objectID),
                                        row.optionalText("object_context")};

        // The inode column is signed, so its bits are turned back into the unsigned number: a
        // stored -1 reads as 18446744073709551615.
        item.identity = FileIdentity{row.text("volume_uuid"), inodeFromStored(row.integer("inode")),
                                     row.integer("logical_size"), row.real("modification_date")};

        auto id = uuidColumn(row, "id");
        // uuidColumn reports a malformed id as a returned error, not as an exception, so it has to
        // be checked here and passed on.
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
        item.placeholder = row.optionalText("placeholder");
        item.trashInfoZone = row.optionalInteger("trash_info_zone");
        // A companion link that does not parse only loses the link, not the row.
        if (companion)
            item.companionOf = Uuid::parse(*companion);
        return item;
    } catch (const DatabaseException& exception) {
        // A missing column, a NULL in a required one or a value of another type ends up here and
        // leaves as an ordinary error, so a caller has one kind of failure to handle.
        return std::unexpected(exception.error());
    }
}

nlohmann::json HistoryItem::toJson() const {
    // Empty optionals leave their key out instead of writing null. An item still pending with no
    // place recorded therefore has no "trashPath" key, and fromJson reads that key back as
    // optional.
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
    // The status travels as its name, not as a number, so the order of the enum's cases does not
    // matter to stored JSON.
    json["status"] = name(status);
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
    if (placeholder)
        json["placeholder"] = *placeholder;
    if (trashInfoZone)
        json["trashInfoZone"] = *trashInfoZone;
    return json;
}

std::expected<HistoryItem, JsonDecodeError> HistoryItem::fromJson(const nlohmann::json& json) {
    HistoryItem item;
    // Required and optional keys must match toJson: a key it may leave out has to be read with an
    // optional reader here, or its own output would be refused.
    json::Reader read;
    read.take(json::uuid(json, "id"), item.id);
    read.take(json::uuid(json, "sessionID"), item.sessionID);
    read.take(json::text(json, "originalPath"), item.originalPath);
    read.take(json::optionalText(json, "trashPath"), item.trashPath);
    read.take(json::optionalText(json, "restoredPath"), item.restoredPath);
    read.take(json::requiredObject(json, "identity", FileIdentity::fromJson), item.identity);
    read.take(json::optionalInteger(json, "allocatedSize"), item.allocatedSize);
    read.take(json::optionalText(json, "ruleID"), item.ruleID);
    read.take(json::text(json, "sourceModule"), item.sourceModule);
    read.take(json::text(json, "action"), item.action);
    read.take(json::caseName<ItemStatus>(json, "status"), item.status);
    read.take(json::optionalText(json, "reason"), item.reason);
    read.take(json::optionalInteger(json, "freedBytes"), item.freedBytes);
    read.take(json::optionalUuid(json, "companionOf"), item.companionOf);
    read.take(json::optionalObject(json, "object", HistoryObject::fromJson), item.object);
    read.take(json::number(json, "createdAt"), item.createdAt);
    read.take(json::number(json, "updatedAt"), item.updatedAt);
    read.take(json::optionalText(json, "placeholder"), item.placeholder);
    read.take(json::optionalInteger(json, "trashInfoZone"), item.trashInfoZone);
    return read.result(std::move(item));
}

} // namespace kelvarin

std::size_t std::hash<kelvarin::HistoryItem>::operator()(const kelvarin::HistoryItem& item) const noexcept {
    // Covers the fields that the defaulted equality compares, in declaration order, so two equal
    // items give the same hash. Companion, object and the other optionals also mix in whether they
    // are set.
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
    kelvarin::hashCombine(seed, item.placeholder);
    kelvarin::hashCombine(seed, item.trashInfoZone);
    return seed;
}
