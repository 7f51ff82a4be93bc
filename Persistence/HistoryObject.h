#pragma once

#include "FileSystemPrimitives/JsonDecodeError.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace kelvarin {

// The outside tool's object a history item stands for: the kind's case name, the tool's id, the
// name shown for it and, for Docker's objects, the CLI context of the engine that held it (absent
// in rows written before engines were told apart: those were Docker Desktop's).
struct HistoryObject {
    std::string kind;
    std::string id;
    std::string name;
    std::optional<std::string> context = {};

    nlohmann::json toJson() const;
    static std::expected<HistoryObject, JsonDecodeError> fromJson(const nlohmann::json& json);

    friend bool operator==(const HistoryObject&, const HistoryObject&) = default;
};

} // namespace kelvarin

template <> struct std::hash<kelvarin::HistoryObject> {
    std::size_t operator()(const kelvarin::HistoryObject& object) const noexcept;
};
