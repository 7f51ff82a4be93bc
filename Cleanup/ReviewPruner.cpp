#include "Cleanup/ReviewPruner.h"

#include "Cleanup/VolumeIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>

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
    Result result;
    for (const auto& item : items) {
        const bool judged = !mounted.empty() && mounted.contains(item.fileIdentity.volumeUUID);
        if (judged && pathIsMissing(item.path()))
            result.gone.push_back(item);
        else
            result.kept.push_back(item);
    }
    return result;
}

} // namespace kelvarin
