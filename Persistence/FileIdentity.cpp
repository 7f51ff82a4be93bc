#include "Persistence/FileIdentity.h"

#include "Persistence/HashCombine.h"
#include "Persistence/JsonFields.h"

#include <nlohmann/json.hpp>

namespace kelvarin {

nlohmann::json FileIdentity::toJson() const {
    return nlohmann::json{
        {"volumeUUID", volumeUUID}, {"inode", inode}, {"size", size}, {"modificationDate", modificationDate}};
}

std::expected<FileIdentity, JsonDecodeError> FileIdentity::fromJson(const nlohmann::json& json) {
    auto volume = json::text(json, "volumeUUID");
    if (!volume)
        return std::unexpected(volume.error());
    auto fileNumber = json::unsignedInteger(json, "inode");
    if (!fileNumber)
        return std::unexpected(fileNumber.error());
    auto bytes = json::integer(json, "size");
    if (!bytes)
        return std::unexpected(bytes.error());
    auto date = json::number(json, "modificationDate");
    if (!date)
        return std::unexpected(date.error());
    return FileIdentity{std::move(*volume), *fileNumber, *bytes, *date};
}

} // namespace kelvarin

std::size_t
std::hash<kelvarin::FileIdentity>::operator()(const kelvarin::FileIdentity& identity) const noexcept {
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, identity.volumeUUID);
    kelvarin::hashCombine(seed, identity.inode);
    kelvarin::hashCombine(seed, identity.size);
    kelvarin::hashCombine(seed, identity.modificationDate);
    return seed;
}
