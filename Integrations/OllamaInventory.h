#pragma once

#include "Integrations/ObjectCatalog.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// Reads the model runner's "list" answer and matches it with the manifests in the models folder
// found on the scanned disk: which model lives there, and the space deleting it frees. A listed
// model whose manifest is not in that folder is kept but blocked ("otherFolder").
namespace OllamaInventory {

// The host under which the runner keeps models pulled without a host in their name.
inline constexpr std::string_view defaultRegistryHost = "registry.ollama.ai";

struct Manifest {
    std::string name;   // host/namespace/model:tag
    std::string digest; // SHA-256 of the file, lower-case hex
    std::map<std::string, std::int64_t> blobs;

    friend bool operator==(const Manifest&, const Manifest&) = default;
};

std::vector<InventoryObject> models(std::string_view output, const std::string& modelsFolder);
std::vector<Manifest> manifests(const std::string& manifestsFolder);
std::optional<Manifest> manifest(const std::string& path, std::string name);
std::vector<std::string> entries(const std::string& folder);
std::string qualifiedName(std::string_view listedName);

} // namespace OllamaInventory

} // namespace kelvarin
