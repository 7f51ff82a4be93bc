#include "Cleanup/ReviewPruner.h"

#include "Cleanup/VolumeIdentity.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "StorageEngine/MountTable.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace kelvarin {

std::set<std::string> ReviewPruner::mountedVolumeUUIDs() {
    return VolumeIdentity::mountedVolumeUUIDs();
}

bool ReviewPruner::pathIsMissing(std::string_view path) {
    const std::string text(path);
    struct stat info {};
    if (::fstatat(AT_FDCWD, text.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return false;
    return errno == ENOENT || errno == ENOTDIR;
}

ReviewPruner::Result ReviewPruner::prune(const std::vector<ReviewItem>& items) const {
    const auto mounted = mountedVolumes();
    // A folder that became a network or FUSE mount point since its items were reviewed: looking for
    // them would wait on that mount's server.
    std::vector<std::string> waiting;
    const MountTable table = MountTable::current();
    const std::string home = FileSystemEnvironment::homeFolderOrRoot();
    for (const MountTable::Mount& mount : table.mounts) {
        if (table.mayWaitUnasked(mount, home))
            waiting.push_back(mount.mountPoint);
    }
    const auto insideWaiting = [&](const std::string& path) {
        return std::ranges::any_of(
            waiting, [&](const std::string& point) { return MountInfo::isAtOrBelow(path, point); });
    };
    Result result;
    for (const auto& item : items) {
        const bool judged =
            !mounted.empty() && mounted.contains(item.fileIdentity.volumeUUID) && !insideWaiting(item.path());
        if (judged && pathIsMissing(item.path()))
            result.gone.push_back(item);
        else
            result.kept.push_back(item);
    }
    return result;
}

} // namespace kelvarin
