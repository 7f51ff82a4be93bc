#include "Cleanup/ItemMeasurement.h"

#include "Cleanup/ItemJson.h"
#include "Persistence/HashCombine.h"

#include <nlohmann/json.hpp>

namespace kelvarin {

nlohmann::json CloudState::toJson() const {
    nlohmann::json result{{"hasDatalessContent", hasDatalessContent}};
    if (downloadingStatus)
        result["downloadingStatus"] = *downloadingStatus;
    return result;
}

std::expected<CloudState, JsonDecodeError> CloudState::fromJson(const nlohmann::json& json) {
    auto dataless = json::boolean(json, "hasDatalessContent");
    if (!dataless)
        return std::unexpected(dataless.error());
    auto status = json::optionalText(json, "downloadingStatus");
    if (!status)
        return std::unexpected(status.error());
    return CloudState{*dataless, std::move(*status)};
}

nlohmann::json ItemMeasurement::toJson() const {
    return nlohmann::json{{"identity", identity.toJson()},
                          {"isDirectory", isDirectory},
                          {"hasHardLinks", hasHardLinks},
                          {"cloudState", cloudState.toJson()}};
}

std::expected<ItemMeasurement, JsonDecodeError> ItemMeasurement::fromJson(const nlohmann::json& json) {
    auto identity = json::requiredObject(json, "identity", FileIdentity::fromJson);
    if (!identity)
        return std::unexpected(identity.error());
    auto directory = json::boolean(json, "isDirectory");
    if (!directory)
        return std::unexpected(directory.error());
    auto hardLinks = json::boolean(json, "hasHardLinks");
    if (!hardLinks)
        return std::unexpected(hardLinks.error());
    auto cloud = json::requiredObject(json, "cloudState", CloudState::fromJson);
    if (!cloud)
        return std::unexpected(cloud.error());
    return ItemMeasurement{std::move(*identity), *directory, *hardLinks, std::move(*cloud)};
}

} // namespace kelvarin

std::size_t std::hash<kelvarin::CloudState>::operator()(const kelvarin::CloudState& state) const noexcept {
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, state.hasDatalessContent);
    kelvarin::hashCombine(seed, state.downloadingStatus);
    return seed;
}

std::size_t std::hash<kelvarin::ItemMeasurement>::operator()(
    const kelvarin::ItemMeasurement& measurement) const noexcept {
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, measurement.identity);
    kelvarin::hashCombine(seed, measurement.isDirectory);
    kelvarin::hashCombine(seed, measurement.hasHardLinks);
    kelvarin::hashCombine(seed, measurement.cloudState);
    return seed;
}
