#pragma once

#include "FileSystemPrimitives/FileManagerError.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kelvarin {

// Size, free space and purgeable space of the volume holding a path. The three parts always
// stay within the total: 0 <= free <= total, 0 <= purgeable <= total - free.
struct VolumeCapacity {
    std::string name;
    std::int64_t total = 0;
    std::int64_t free = 0;
    std::int64_t purgeable = 0;

    VolumeCapacity() = default;
    // Missing numbers are passed as nothing: an absent important-usage figure equals `available`.
    VolumeCapacity(std::string name, std::int64_t total, std::int64_t available,
                   std::int64_t importantAvailable);

    // From statvfs and the mount table. Linux has no purgeable space, so it reads 0.
    static std::expected<VolumeCapacity, FileManagerError> read(std::string_view path);

    std::int64_t used() const { return total - free - purgeable; }
    // Used space that a scan which counted `counted` bytes did not see.
    std::int64_t uncounted(std::int64_t counted) const;

    friend bool operator==(const VolumeCapacity&, const VolumeCapacity&) = default;
};

} // namespace kelvarin
