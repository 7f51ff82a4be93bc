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
#include <string_view>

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

    // The engine part of the object's identity: its context, Docker Desktop's for a Docker object
    // without one (saved before engines were told apart), none for other tools' objects.
    std::optional<std::string> engine() const;
    // The same object of the same engine: an image or a volume "web_db" of Docker Engine is not
    // the one of Docker Desktop, whatever their ids.
    bool isSameObject(const ToolObject& other) const {
        return kind == other.kind && id == other.id && engine() == other.engine();
    }

    friend bool operator==(const ToolObject&, const ToolObject&) = default;
};

// The name of the Docker engine of a CLI context, an English key: "Docker Desktop" for Docker
// Desktop's, "Rootless Docker" for "rootless", "Docker Engine" for the system daemon's (any other).
const char* dockerEngineName(std::string_view context);

} // namespace kelvarin

template <> struct std::hash<kelvarin::ToolObject> {
    std::size_t operator()(const kelvarin::ToolObject& object) const noexcept;
};
