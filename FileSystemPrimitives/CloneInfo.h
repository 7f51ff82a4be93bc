#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace kelvarin {

// Whether a file shares its blocks with clones. Linux reads this from FIEMAP: `privateSize` is
// the bytes of extents not marked shared, `cloneID` the physical address of the first extent
// when that extent is shared (full clones of one file share it). Linux keeps no clone count, and
// on a file system without FIEMAP every field is none. A file with no data extents (empty, or
// holes only) has no private size.
struct CloneInfo {
    std::optional<std::uint64_t> cloneID;
    std::optional<std::int64_t> privateSize;
    std::optional<std::uint32_t> cloneCount;

    friend bool operator==(const CloneInfo&, const CloneInfo&) = default;

    // None when the item cannot be examined (missing, unreadable). The item is never followed
    // through a symbolic link; a link or other non-file reads as a value without facts.
    static std::optional<CloneInfo> read(std::string_view path);
};

// Whether a file system of this type (statfs's f_type) can let files share blocks, by clones or
// snapshots: Btrfs, bcachefs, ZFS and XFS (whose current format makes reflinks by default).
bool sharesBlocks(std::int64_t fileSystemType);
// The same for the file system holding a folder, read without following a link; false when the
// folder cannot be examined.
bool folderMayShareBlocks(std::string_view folder);

} // namespace kelvarin

template <> struct std::hash<kelvarin::CloneInfo> {
    std::size_t operator()(const kelvarin::CloneInfo& info) const noexcept {
        std::size_t h = std::hash<std::optional<std::uint64_t>>{}(info.cloneID);
        h = h * 31 + std::hash<std::optional<std::int64_t>>{}(info.privateSize);
        return h * 31 + std::hash<std::optional<std::uint32_t>>{}(info.cloneCount);
    }
};
