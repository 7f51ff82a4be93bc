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
    // An item reviewed under its volume's earlier identity, one a later mount renumbered, takes the
    // identity that volume has now, so that it is judged, and checked before a clean, as any other.
    const VolumeIdentity::Scope readings;
    const auto adopted = [&](FileIdentity& identity, std::string_view path) {
        if (mounted.contains(identity.volumeUUID))
            return;
        if (auto now = VolumeIdentity::adoptedIdentity(identity.volumeUUID, path))
            identity.volumeUUID = std::move(*now);
    };
    Result result;
    for (ReviewItem item : items) {
        adopted(item.fileIdentity, item.path());
        for (auto* copy : {&item.keptCopy, &item.companion}) {
            if (*copy)
                adopted((*copy)->identity, (*copy)->path);
        }
        const bool judged =
            !mounted.empty() && mounted.contains(item.fileIdentity.volumeUUID) && !insideWaiting(item.path());
        if (judged && pathIsMissing(item.path()))
            result.gone.push_back(std::move(item));
        else
            result.kept.push_back(std::move(item));
    }
    return result;
}

} // namespace kelvarin
