#include "Features/LargeFiles/LargeFileMetadata.h"

#include "FileSystemPrimitives/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>

namespace kelvarin {

LargeFileMetadata LargeFileMetadata::read(const std::string& path) {
    LargeFileMetadata facts;
    // A path handle reads the item's own facts and its mount's flags without opening its content.
    const UniqueFd fd(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct statx status {};
    if (!fd ||
        ::statx(fd.get(), "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_ATIME | STATX_NLINK, &status) != 0) {
        facts.isCloud = true;
        return facts;
    }
    facts.hasHardLinks = (status.stx_mask & STATX_NLINK) != 0 && status.stx_nlink > 1;
    struct statvfs volume {};
    const bool keepsAccessTimes = ::fstatvfs(fd.get(), &volume) == 0 && (volume.f_flag & ST_NOATIME) == 0;
    if (keepsAccessTimes && (status.stx_mask & STATX_ATIME) != 0) {
        facts.lastOpened = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(status.stx_atime.tv_sec) +
                std::chrono::nanoseconds(status.stx_atime.tv_nsec)));
    }
    return facts;
}

void LargeFileMetadata::load(const std::vector<std::string>& paths, const Reader& reader,
                             std::size_t batchSize, std::stop_token stop,
                             const std::function<void(Batch)>& deliver) {
    batchSize = std::max<std::size_t>(batchSize, 1);
    for (std::size_t start = 0; start < paths.size(); start += batchSize) {
        if (stop.stop_requested())
            return;
        Batch batch;
        const std::size_t end = std::min(start + batchSize, paths.size());
        for (std::size_t i = start; i < end; ++i) {
            if (!batch.contains(paths[i]))
                batch.emplace(paths[i], reader(paths[i]));
        }
        deliver(std::move(batch));
    }
}

} // namespace kelvarin
