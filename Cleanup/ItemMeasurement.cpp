/*
 * Stores measurements as JSON, reads them back and hashes them. An ItemMeasurement nests the JSON
 * and hash of its CloudState and FileIdentity, so a change to those shows in its own form too. Key
 * names must match between each toJson and fromJson pair.
 */
#include "Cleanup/ItemMeasurement.h"

#include "FileSystemPrimitives/JsonFields.h"
#include "Persistence/HashCombine.h"

#include <nlohmann/json.hpp>

namespace kelvarin {

nlohmann::json CloudState::toJson() const {
    nlohmann::json result{{"hasDatalessContent", hasDatalessContent}};
    // Left out when empty, not written as null.
    if (downloadingStatus)
        result["downloadingStatus"] = *downloadingStatus;
    return result;
}

std::expected<CloudState, JsonDecodeError> CloudState::fromJson(const nlohmann::json& json) {
    CloudState state;
    // Passes each field's outcome through one reader, so the caller gets either a whole state or
    // an error from the final result call.
    json::Reader read;
    read.take(json::boolean(json, "hasDatalessContent"), state.hasDatalessContent);
    read.take(json::optionalText(json, "downloadingStatus"), state.downloadingStatus);
    return read.result(std::move(state));
}

nlohmann::json ItemMeasurement::toJson() const {
    return nlohmann::json{{"identity", identity.toJson()},
                          {"isDirectory", isDirectory},
                          {"hasHardLinks", hasHardLinks},
                          {"cloudState", cloudState.toJson()},
                          {"changeTime", changeTime}};
}

std::expected<ItemMeasurement, JsonDecodeError> ItemMeasurement::fromJson(const nlohmann::json& json) {
    ItemMeasurement measurement;
    json::Reader read;
    read.take(json::requiredObject(json, "identity", FileIdentity::fromJson), measurement.identity);
    read.take(json::boolean(json, "isDirectory"), measurement.isDirectory);
    read.take(json::boolean(json, "hasHardLinks"), measurement.hasHardLinks);
    read.take(json::requiredObject(json, "cloudState", CloudState::fromJson), measurement.cloudState);
    // Read into an optional first, so that an absent value can become 0 without failing the
    // decode.
    std::optional<double> changeTime;
    read.take(json::optionalNumber(json, "changeTime"), changeTime);
    measurement.changeTime = changeTime.value_or(0);
    return read.result(std::move(measurement));
}

} // namespace kelvarin

// Equality compares both members and both are hashed here; a hashed member that equality ignored
// would let equal states hash differently.
std::size_t std::hash<kelvarin::CloudState>::operator()(const kelvarin::CloudState& state) const noexcept {
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, state.hasDatalessContent);
    kelvarin::hashCombine(seed, state.downloadingStatus);
    return seed;
}

std::size_t std::hash<kelvarin::ItemMeasurement>::operator()(
    const kelvarin::ItemMeasurement& measurement) const noexcept {
    // The order of the steps is part of the result, but equal measurements hash alike because each
    // goes through the same sequence.
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, measurement.identity);
    kelvarin::hashCombine(seed, measurement.isDirectory);
    kelvarin::hashCombine(seed, measurement.hasHardLinks);
    kelvarin::hashCombine(seed, measurement.cloudState);
    kelvarin::hashCombine(seed, measurement.changeTime);
    return seed;
}
