/*
 * Converts a file identity to and from JSON and hashes it over the same four fields its equality
 * compares, so equal identities hash alike.
 */
#include "Persistence/FileIdentity.h"

#include "FileSystemPrimitives/JsonFields.h"
#include "Persistence/HashCombine.h"

#include <nlohmann/json.hpp>

namespace kelvarin {

nlohmann::json FileIdentity::toJson() const {
    return nlohmann::json{
        {"volumeUUID", volumeUUID}, {"inode", inode}, {"size", size}, {"modificationDate", modificationDate}};
}

std::expected<FileIdentity, JsonDecodeError> FileIdentity::fromJson(const nlohmann::json& json) {
    FileIdentity identity;
    // The keys read here must stay those written by toJson, or an identity written earlier could
    // no longer be decoded.
    json::Reader read;
    read.take(json::text(json, "volumeUUID"), identity.volumeUUID);
    read.take(json::unsignedInteger(json, "inode"), identity.inode);
    read.take(json::integer(json, "size"), identity.size);
    read.take(json::number(json, "modificationDate"), identity.modificationDate);
    return read.result(std::move(identity));
}

} // namespace kelvarin

std::size_t
std::hash<kelvarin::FileIdentity>::operator()(const kelvarin::FileIdentity& identity) const noexcept {
    // The order of the calls is part of the result, as each step mixes the next field with a
    // shifted copy of the seed.
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, identity.volumeUUID);
    kelvarin::hashCombine(seed, identity.inode);
    kelvarin::hashCombine(seed, identity.size);
    kelvarin::hashCombine(seed, identity.modificationDate);
    return seed;
}
