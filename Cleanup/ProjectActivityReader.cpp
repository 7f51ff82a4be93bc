#include "Cleanup/ProjectActivityReader.h"

#include "Cleanup/ItemDate.h"
#include "FileSystemPrimitives/BulkDirectoryReader.h"
#include "StorageEngine/InaccessibleItem.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace kelvarin {

std::expected<double, ProjectActivityReader::Failure>
ProjectActivityReader::newestChange(std::string_view path, const std::vector<std::string>& excludedNames,
                                    double stopDate) const {
    const std::string start(path);
    struct statx info {};
    if (::statx(AT_FDCWD, start.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_MTIME,
                &info) != 0 ||
        !S_ISDIR(info.stx_mode) || !(info.stx_mask & STATX_MTIME))
        return std::unexpected(Failure{Failure::Kind::notAFolder, {}});
    double newest = ItemDate::fromTimespec(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);
    const std::set<std::string, std::less<>> excluded(excludedNames.begin(), excludedNames.end());
    BulkDirectoryReader reader(BulkDirectoryReader::listingCapacity);
    std::vector<std::string> stack{start};
    while (!stack.empty()) {
        const std::string folder = std::move(stack.back());
        stack.pop_back();
        if (!(newest < stopDate))
            return newest;
        std::optional<Failure> failure;
        const auto listed = reader.read(
            folder, [&failure] { return !failure; },
            [&](const DirectoryEntry& entry, std::string_view name) {
                if (failure)
                    return;
                const bool isFolder = entry.kind == DirectoryEntry::Kind::directory;
                if (isFolder && excluded.contains(name))
                    return;
                std::string child = folder;
                if (!child.ends_with('/'))
                    child.push_back('/');
                child.append(name);
                if (entry.errorCode != 0) {
                    failure = Failure{Failure::Kind::unreadable, child};
                    return;
                }
                newest = std::max(newest, ItemDate::fromTimespec(entry.modificationTime, 0));
                if (isFolder && !entry.isMountPoint && !entry.isDataless())
                    stack.push_back(std::move(child));
            });
        if (failure)
            return std::unexpected(std::move(*failure));
        if (!listed)
            return std::unexpected(
                Failure{Failure::Kind::unreadable,
                        folder + ": " + describe(InaccessibleItem::Reason::fromReadError(listed.error()))});
    }
    return newest;
}

bool ProjectActivityReader::isRegularFile(std::string_view path) {
    const std::string text(path);
    struct statx info {};
    return ::statx(AT_FDCWD, text.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &info) == 0 &&
           S_ISREG(info.stx_mode);
}

} // namespace kelvarin
