#pragma once

#include "Integrations/ObjectCatalog.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// Reads the simulator tool's JSON answers. Linux has no simulator tool, so the object probe never
// finds one there; the readers stay for answers the probe is handed.
namespace SimulatorInventory {

struct Device {
    std::string udid;
    std::string name;
    std::string runtime;
    std::string state;
    bool isAvailable = false;
    std::string dataPath;
    std::optional<std::int64_t> bytes = {};
    std::optional<std::string> deviceType = {};

    friend bool operator==(const Device&, const Device&) = default;
};

std::optional<std::vector<Device>> devices(std::string_view output);
std::optional<std::vector<InventoryObject>> deviceObjects(std::string_view output);
std::optional<InventoryObject> testSet(std::string_view output, const std::string& objectsFolder);
std::optional<std::vector<InventoryObject>> runtimes(std::string_view runtimeOutput,
                                                     const std::vector<std::string_view>& deviceOutputs);
std::optional<InventoryObject> runtime(const std::string& key, const nlohmann::json& answer,
                                       const std::set<std::string>& inUse);
// "com.apple.CoreSimulator.SimRuntime.iOS-18-2" reads "iOS 18.2".
std::string runtimeName(std::string_view identifier);

} // namespace SimulatorInventory

} // namespace kelvarin
