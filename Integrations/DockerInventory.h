#pragma once

#include "Integrations/ObjectCatalog.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// Reads the container engine's answer to "system df -v --format {{json .}}". Anything the answer
// leaves in doubt (no state, no container count, no link count, no in-use answer) counts as in use:
// such objects are listed but never offered.
namespace DockerInventory {

using Row = nlohmann::json; // one JSON object

// The top-level object; nothing unless it is one non-empty object holding "Images", "Containers"
// or "Volumes".
std::optional<nlohmann::json> report(std::string_view output);
std::vector<InventoryObject> containers(const nlohmann::json& report);
std::vector<InventoryObject> volumes(const nlohmann::json& report);
std::vector<InventoryObject> images(const nlohmann::json& report);
std::optional<InventoryObject> buildCache(const nlohmann::json& report);
// The array under `key` when every element is an object; else empty.
std::vector<Row> rows(const nlohmann::json& report, std::string_view key);
// "a=b,c=d" as a map; pieces without both a key and a value are ignored.
std::map<std::string, std::string> labels(std::optional<std::string_view> text);

// A non-empty string as itself, a number (true and false as 1 and 0) as its decimal text.
std::optional<std::string> jsonText(const nlohmann::json& row, std::string_view key);
// jsonText read as a whole signed decimal integer.
std::optional<std::int64_t> jsonInteger(const nlohmann::json& row, std::string_view key);

} // namespace DockerInventory

} // namespace kelvarin
