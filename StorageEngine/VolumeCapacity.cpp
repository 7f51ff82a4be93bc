#include "StorageEngine/VolumeCapacity.h"

#include "StorageEngine/MountTable.h"

#include <sys/statvfs.h>

#include <algorithm>

namespace kelvarin {

VolumeCapacity::VolumeCapacity(std::string name_, std::int64_t total_, std::int64_t available,
                               std::int64_t importantAvailable)
    : name(std::move(name_)) {
    total = std::max<std::int64_t>(0, total_);
    free = std::min(total, std::max<std::int64_t>(0, available));
    purgeable = std::min(total - free, std::max<std::int64_t>(0, importantAvailable - free));
}

std::expected<VolumeCapacity, FileManagerError> VolumeCapacity::read(std::string_view path) {
    const std::string terminated(path);
    struct statvfs facts {};
    if (::statvfs(terminated.c_str(), &facts) != 0)
        return std::unexpected(FileManagerError::fromErrno(errno));
    const auto unit = static_cast<std::int64_t>(facts.f_frsize != 0 ? facts.f_frsize : facts.f_bsize);
    const auto total = static_cast<std::int64_t>(facts.f_blocks) * unit;
    const auto available = static_cast<std::int64_t>(facts.f_bavail) * unit;
    // Nothing on Linux is freed on demand, so the important-usage figure is the plain free space.
    return VolumeCapacity(MountTable::volumeName(terminated), total, available, available);
}

std::int64_t VolumeCapacity::uncounted(std::int64_t counted) const {
    return std::max<std::int64_t>(0, total - purgeable - free - counted);
}

} // namespace kelvarin
