#pragma once

#include "FileSystemPrimitives/JsonDecodeError.h"
#include "FileSystemPrimitives/Uuid.h"
#include "Persistence/DatabaseError.h"
#include "Persistence/FileIdentity.h"
#include "Persistence/HistoryObject.h"
#include "Persistence/ItemStatus.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace kelvarin {

class DatabaseRow;

// One recorded item as stored in `items`: a snapshot; every change goes through the store, which
// gives back the row read again. Dates are seconds since 2001-01-01 00:00:00 UTC.
struct HistoryItem {
    Uuid id;
    Uuid sessionID;
    std::string originalPath;
    std::optional<std::string> trashPath;
    std::optional<std::string> restoredPath;
    FileIdentity identity;
    std::optional<std::int64_t> allocatedSize;
    std::optional<std::string> ruleID;
    std::string sourceModule;
    std::string action;
    ItemStatus status = ItemStatus::pending;
    std::optional<std::string> reason;
    std::optional<std::int64_t> freedBytes;
    std::optional<Uuid> companionOf;
    std::optional<HistoryObject> object;
    double createdAt = 0;
    double updatedAt = 0;
    // What settling tells an empty folder a put back left at `restoredPath` by: empty where a put
    // back began there and nothing it made there was seen yet; else what the disk showed of the
    // empty folder it made there, right after it made it (PlaceholderFacts::text). None in rows
    // recorded before it was kept, whose update time is the time right before it was made.
    std::optional<std::string> placeholder;
    // The zone the trash info's date was written in, in seconds east of UTC, recorded before the
    // info was written; none in rows recorded before it was kept.
    std::optional<std::int64_t> trashInfoZone;

    std::int64_t logicalSize() const { return identity.size; }
    // The size the history counts for the item: on-disk bytes when known.
    std::int64_t bytes() const { return allocatedSize.value_or(identity.size); }

    // Fails with "invalid item status: <text>" or "invalid UUID in column <name>: <text>".
    static std::expected<HistoryItem, DatabaseError> fromRow(const DatabaseRow& row);

    nlohmann::json toJson() const;
    static std::expected<HistoryItem, JsonDecodeError> fromJson(const nlohmann::json& json);

    friend bool operator==(const HistoryItem&, const HistoryItem&) = default;
};

} // namespace kelvarin

template <> struct std::hash<kelvarin::HistoryItem> {
    std::size_t operator()(const kelvarin::HistoryItem& item) const noexcept;
};
