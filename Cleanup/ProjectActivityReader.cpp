/*
 * Finds the newest modification date in a folder tree, starting from the folder's own date and
 * raising it with the entries the walk hands over. Two lambdas steer walkFolders: one says whether
 * to go on, the other takes in an entry and says whether to descend into it. They share `newest`
 * and `failure`, so an unreadable entry ends the search with an error instead of a date that could
 * be too old.
 */
#include "Cleanup/ProjectActivityReader.h"

#include "Cleanup/FolderWalk.h"
#include "Cleanup/ItemDate.h"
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
    // The start folder's own date counts too: adding or deleting a direct child changes it, even
    // when no remaining entry is new.
    double newest = ItemDate::fromTimespec(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);
    const std::set<std::string, std::less<>> excluded(excludedNames.begin(), excludedNames.end());
    std::optional<Failure> failure;
    const auto walked = walkFolders(
        start, [&] { return !failure && newest < stopDate; },
        [&](const DirectoryEntry& entry, std::string_view name, const std::string& child) {
            if (failure)
                return false;
            const bool isFolder = entry.kind == DirectoryEntry::Kind::directory;
            // Tested before the entry's error, so an excluded folder that could not be read does
            // not fail the walk, and its date is not counted.
            if (isFolder && excluded.contains(name))
                return false;
            if (entry.errorCode != 0) {
                failure = Failure{Failure::Kind::unreadable, child};
                return false;
            }
            newest = std::max(newest, ItemDate::fromTimespec(entry.modificationTime, 0));
            // A mount point or dataless folder has its own date counted above but is not entered.
            return isFolder && !entry.isMountPoint && !entry.isDataless();
        });
    if (failure)
        return std::unexpected(std::move(*failure));
    if (walked)
        return std::unexpected(Failure{Failure::Kind::unreadable,
                                       walked->folder + ": " +
                                           describe(InaccessibleItem::Reason::fromReadError(walked->error))});
    // Once the stop date is reached this need not be the true maximum: with a stop date of 500, an
    // entry dated 600 can end the walk before one dated 900 is seen.
    return newest;
}

bool ProjectActivityReader::isRegularFile(std::string_view path) {
    const std::string text(path);
    struct statx info {};
    return ::statx(AT_FDCWD, text.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &info) == 0 &&
           S_ISREG(info.stx_mode);
}

} // namespace kelvarin
