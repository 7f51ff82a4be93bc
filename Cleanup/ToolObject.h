#pragma once

#include "FileSystemPrimitives/JsonDecodeError.h"
#include "Rules/ToolObjectID.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace kelvarin {

// An object owned by an outside tool (a container, image, runtime, formula, model...) that a
// toolCommand item removes. The id only reaches a command after ToolObjectID::make accepted it.
struct ToolObject {
    ToolObjectKind kind = ToolObjectKind::dockerContainer;
    std::string id;
    std::string name;
    std::optional<std::int64_t> bytes;
    std::map<std::string, std::string> facts;
    // Docker's objects: the CLI context of the engine that listed it ("desktop-linux", "rootless",
    // "default"); its delete runs against that engine only.
    std::optional<std::string> context;

    // Keys "kind" (case name), "id", "name", "bytes" (left out when absent), "facts", "context" (left
    // out when absent; a Docker object saved without one was listed from Docker Desktop).
    nlohmann::json toJson() const;
    static std::expected<ToolObject, JsonDecodeError> fromJson(const nlohmann::json& json);

    friend bool operator==(const ToolObject&, const ToolObject&) = default;
};

} // namespace kelvarin

template <> struct std::hash<kelvarin::ToolObject> {
    std::size_t operator()(const kelvarin::ToolObject& object) const noexcept;
};
