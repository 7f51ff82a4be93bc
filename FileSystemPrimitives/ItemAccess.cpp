/*
 * Gathers an item's last access, hard-link and folder facts through one descriptor, so the item's
 * facts and its mount's flags describe the same object even if the path is renamed meanwhile.
 */
#include "FileSystemPrimitives/ItemAccess.h"

#include "FileSystemPrimitives/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace kelvarin {

std::optional<ItemAccess> ItemAccess::read(const std::string& path) {
    // A path handle reads the item's own facts and its mount's flags without opening its content.
    const UniqueFd fd(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct statx status {};
    if (!fd || ::statx(fd.get(), "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC,
                       STATX_ATIME | STATX_NLINK | STATX_TYPE, &status) != 0)
        return std::nullopt;
    ItemAccess access;
    // A filesystem may report fewer fields than asked for; stx_mask tells which ones hold, and an
    // unreported one leaves its flag false.
    access.hasHardLinks = (status.stx_mask & STATX_NLINK) != 0 && status.stx_nlink > 1;
    access.isDirectory = (status.stx_mask & STATX_TYPE) != 0 && S_ISDIR(status.stx_mode);
    struct statvfs volume {};
    // A failed fstatvfs counts like a noatime mount: lastAccess stays absent, the other facts are
    // still returned.
    const bool keepsAccessTimes = ::fstatvfs(fd.get(), &volume) == 0 && (volume.f_flag & ST_NOATIME) == 0;
    if (keepsAccessTimes && (status.stx_mask & STATX_ATIME) != 0) {
        access.lastAccess = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(status.stx_atime.tv_sec) +
                std::chrono::nanoseconds(status.stx_atime.tv_nsec)));
    }
    return access;
}

} // namespace kelvarin
