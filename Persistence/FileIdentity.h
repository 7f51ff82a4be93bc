#pragma once

#include "FileSystemPrimitives/JsonDecodeError.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>

namespace kelvarin {

// How an item is recognised again later: its volume, file number, size and modification date,
// taken together at one moment. The date is seconds since 2001-01-01 00:00:00 UTC.
struct FileIdentity {
    std::string volumeUUID;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    double modificationDate = 0;

    // Still the same file-system object, whether or not it changed since.
    bool isSameFile(const FileIdentity& other) const {
        return volumeUUID == other.volumeUUID && inode == other.inode;
    }

    nlohmann::json toJson() const;
    // Keys "volumeUUID", "inode", "size" and "modificationDate" are all required; others are ignored.
    static std::expected<FileIdentity, JsonDecodeError> fromJson(const nlohmann::json& json);

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The database keeps the file number in a signed 64-bit column: the same bits, so numbers from
// 2^63 up are stored negative and read back unchanged.
constexpr std::int64_t storedInode(std::uint64_t inode) {
    return static_cast<std::int64_t>(inode);
}
constexpr std::uint64_t inodeFromStored(std::int64_t stored) {
    return static_cast<std::uint64_t>(stored);
}

} // namespace kelvarin

template <> struct std::hash<kelvarin::FileIdentity> {
    std::size_t operator()(const kelvarin::FileIdentity& identity) const noexcept;
};
