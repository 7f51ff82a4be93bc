#pragma once

#include <cstdint>
#include <optional>

namespace kelvarin {

// One entry of a bulk folder listing. The name travels beside it as raw bytes (see
// BulkDirectoryReader), so the record itself holds no allocation and copies cheaply.
struct DirectoryEntry {
    enum class Kind : std::uint8_t { file = 0, directory = 1, symbolicLink = 2, other = 3 };

    // The file-flag and extended-flag bits the derived tests look at. Linux never sets the
    // dataless, firmlink or extended bits; the fake reader does, so callers can be tested.
    static constexpr std::uint32_t datalessFlag = 0x40000000;   // SF_DATALESS
    static constexpr std::uint32_t firmlinkFlag = 0x00800000;   // SF_FIRMLINK
    static constexpr std::uint32_t compressedFlag = 0x00000020; // UF_COMPRESSED
    static constexpr std::uint64_t mayShareBlocksFlag = 0x1;    // EF_MAY_SHARE_BLOCKS
    static constexpr std::uint64_t purgeableFlag = 0x8;         // EF_IS_PURGEABLE
    static constexpr std::uint64_t sparseFlag = 0x10;           // EF_IS_SPARSE
    static constexpr std::uint64_t sharesAllBlocksFlag = 0x40;  // EF_SHARES_ALL_BLOCKS

    static constexpr std::uint32_t readAccess = 4;    // R_OK
    static constexpr std::uint32_t writeAccess = 2;   // W_OK
    static constexpr std::uint32_t executeAccess = 1; // X_OK
    static constexpr std::uint32_t fullAccess = 7;

    Kind kind = Kind::other;
    std::uint64_t fileID = 0; // inode number
    std::uint32_t flags = 0;
    std::uint64_t extendedFlags = 0;
    // Link count and sizes are those of non-folders; folders report 0.
    std::uint32_t linkCount = 0;
    std::int64_t logicalSize = 0;
    std::int64_t allocatedSize = 0;
    std::int64_t modificationTime = 0; // whole seconds since 1970
    bool isMountPoint = false;         // folders only: a mount root, automount trigger or device change
    std::int32_t errorCode = 0;        // the entry's own errno when it could not be examined
    std::uint32_t userAccess = fullAccess;
    // Hard links and identities are keyed by (device, fileID): inode numbers repeat across devices.
    std::uint64_t device = 0;

    friend bool operator==(const DirectoryEntry&, const DirectoryEntry&) = default;

    static std::optional<Kind> kindFromRaw(std::uint8_t raw) {
        if (raw > 3)
            return std::nullopt;
        return static_cast<Kind>(raw);
    }

    bool isDataless() const { return (flags & datalessFlag) != 0; }
    bool isFirmlink() const { return (flags & firmlinkFlag) != 0; }
    bool isCompressed() const { return (flags & compressedFlag) != 0; }
    bool mayShareBlocks() const { return (extendedFlags & mayShareBlocksFlag) != 0; }
    bool sharesAllBlocks() const { return (extendedFlags & sharesAllBlocksFlag) != 0; }
    bool isSparse() const { return (extendedFlags & sparseFlag) != 0; }
    bool isPurgeable() const { return (extendedFlags & purgeableFlag) != 0; }
    bool canList() const {
        return (userAccess & (readAccess | executeAccess)) == (readAccess | executeAccess);
    }
};

} // namespace kelvarin
