#pragma once

#include "FileSystemPrimitives/JsonDecodeError.h"
#include "FileSystemPrimitives/Uuid.h"
#include "Persistence/FileIdentity.h"
#include "Persistence/HistoryObject.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace kelvarin {

// What a cleanup run supplies to record an item before acting on it; the store adds the session,
// the status, the reason and the dates.
struct NewHistoryItem {
    Uuid id;
    std::string originalPath;
    FileIdentity identity;
    std::optional<std::int64_t> allocatedSize;
    std::optional<std::string> ruleID;
    std::string sourceModule;
    std::string action;
    std::optional<Uuid> companionOf;
    std::optional<HistoryObject> object;

    nlohmann::json toJson() const;
    static std::expected<NewHistoryItem, JsonDecodeError> fromJson(const nlohmann::json& json);

    friend bool operator==(const NewHistoryItem&, const NewHistoryItem&) = default;
};

} // namespace kelvarin

template <> struct std::hash<kelvarin::NewHistoryItem> {
    std::size_t operator()(const kelvarin::NewHistoryItem& item) const noexcept;
};
