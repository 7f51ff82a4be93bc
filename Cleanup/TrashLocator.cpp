/*
 * Finds where a trashed item's copy lies now and tells whether a path lies directly in one of the
 * user's Trash folders. A search tries the recorded place first and, when the file there does not
 * match, scans the Trash folders for the recorded inode and volume. Folders are compared by device
 * and inode rather than by spelling, so two paths to one folder count as the same. Disks that
 * number each name on their own get separate treatment, since an inode proves nothing there: the
 * scan passes them over, and the static checks compare volume, size and date instead.
 */
#include "Cleanup/TrashLocator.h"

#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/TrashCopyTie.h"
#include "Cleanup/VolumeIdentity.h"
#include "FileSystemPrimitives/RenameWithoutReplacing.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

namespace kelvarin {

namespace fs = std::filesystem;

namespace {

// The path itself when something is there, else its nearest existing ancestor.
fs::path nearestExisting(fs::path path) {
    // The original path of a trashed item is usually gone, so this climbs until something exists:
    // with only "/a" left, "/a/b/c" gives "/a". The root is its own parent and a bare relative
    // name has an empty one; both end the loop.
    while (!TrashLocator::itemExists(path.string())) {
        const fs::path parent = path.parent_path();
        if (parent == path || parent.empty())
            break;
        path = parent;
    }
    return path;
}

std::optional<std::pair<dev_t, ino_t>> folderIdentity(const std::string& path) {
    // O_PATH needs no read permission on the folder. O_NOFOLLOW refuses a link only as the last
    // component; links earlier in the path are still followed.
    UniqueFd fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0)
        return std::nullopt;
    return std::pair{st.st_dev, st.st_ino};
}

} // namespace

std::vector<std::string> TrashLocator::trashFolders(const std::string& path) const {
    if (trashFolderOverride)
        return {*trashFolderOverride};
    std::vector<std::string> folders;
    for (const auto& folder : SystemTrash::trashFolders(nearestExisting(path), environment))
        folders.push_back(folder.string());
    return folders;
}

std::optional<std::string> TrashLocator::trashFolder(const std::string& path) const {
    auto folders = trashFolders(path);
    if (folders.empty())
        return std::nullopt;
    return std::move(folders.front());
}

bool TrashLocator::isMounted(const std::string& volumeUUID) const {
    if (mountedOverride)
        return mountedOverride(volumeUUID);
    return VolumeIdentity::mountedVolumeUUIDs().contains(volumeUUID);
}

std::optional<std::string> TrashLocator::findInTrash(const HistoryItem& item) const {
    if (item.trashPath && isInTrash(*item.trashPath)) {
        const auto there = FileIdentityReader{}.measure(*item.trashPath);
        // A failed measurement, an empty one and a file that is not the item all fall through to
        // the search, as the copy may lie under another name.
        if (there && *there &&
            TrashCopyTie::atRecordedPath(item, (*there)->identity, environment) ==
                TrashCopyTie::Verdict::item)
            return *item.trashPath;
    }
    return byFileNumber(item.identity, item.originalPath);
}

std::optional<std::string> TrashLocator::findInTrash(const FileIdentity& identity,
                                                     const std::string& originalPath,
                                                     const std::optional<std::string>& recordedPlace) const {
    // Equality includes the file number, which tells nothing on a disk that numbers each name, so
    // the recorded place is not tried there.
    if (recordedPlace && isInTrash(*recordedPlace) && !numbersEachName(*recordedPlace)) {
        const auto there = FileIdentityReader{}.measure(*recordedPlace);
        if (there && *there && (*there)->identity == identity)
            return *recordedPlace;
    }
    return byFileNumber(identity, originalPath);
}

std::optional<std::string> TrashLocator::byFileNumber(const FileIdentity& identity,
                                                      const std::string& originalPath) const {
    for (const auto& folder : trashFolders(originalPath)) {
        UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd)
            continue;
        struct stat folderStat {};
        // On such a disk the copy's number is one the move gave it, and size and date fit any copy
        // made with its times kept: nothing here tells the item.
        if (::fstat(fd.get(), &folderStat) != 0 || numbersEachName(folder))
            continue;
        // Entries on the folder's own device share its volume UUID, read once.
        std::optional<std::string> folderUUID;
        // Taken before the descriptor moves into the stream, which owns it from then on; it is
        // valid only as long as the stream lives.
        const int dirFd = fd.get();
        const FolderStream stream = openFolderStream(std::move(fd));
        if (!stream)
            continue;
        while (const dirent* entry = ::readdir(stream.get())) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            struct stat st {};
            // Without following links, a trashed link matches by its own number and not its
            // target's. Comparing the inode first keeps the costlier volume lookup for entries
            // that could match.
            if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_ino != identity.inode)
                continue;
            const std::string entryPath = (fs::path(folder) / entry->d_name).string();
            std::optional<std::string> uuid;
            // Inode numbers are unique only within one device, so an entry from another device,
            // such as a mount point, needs its own volume looked up before its number counts.
            if (st.st_dev == folderStat.st_dev) {
                if (!folderUUID)
                    folderUUID = VolumeIdentity::uuidOfPath(folder);
                uuid = folderUUID;
            } else {
                uuid = VolumeIdentity::uuidOfPath(entryPath);
            }
            if (uuid && *uuid == identity.volumeUUID)
                return entryPath;
        }
    }
    return std::nullopt;
}

bool TrashLocator::isInTrash(const std::string& trashPath) const {
    const fs::path path(trashPath);
    if (!path.is_absolute())
        return false;
    // A folder and a name are the least that can lie in a Trash: "/x" has one component and is
    // refused, "/T/x/" has two, its trailing slash giving an empty part that is not counted.
    int components = 0;
    for (const auto& part : path.relative_path()) {
        if (part == "." || part == "..")
            return false;
        components += part.empty() ? 0 : 1;
    }
    if (components < 2)
        return false;
    // The parent of "/T/x/" would be "/T/x" itself, and lstat would follow a link written with a
    // trailing slash.
    std::string trimmed = trashPath;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::string parentPath = fs::path(trimmed).parent_path().string();
    // Items of one folder share its identity too, read once while a group is decided.
    const auto parent = VolumeIdentity::folderIdentities("folder\n" + parentPath, [&] {
        VolumeIdentity::FolderIdentities identities;
        if (const auto identity = folderIdentity(parentPath))
            identities.push_back(*identity);
        return identities;
    });
    // Empty when the parent could not be opened as a folder or is itself a link.
    if (parent.empty())
        return false;
    // Any Trash folder of the user on the volume counts: our older items may lie in another one.
    // Items of one folder and device share that list, read once while a group is decided.
    struct stat item {};
    // An item that is gone can still get a true answer, since only its folder is judged; callers
    // must check separately that something is there.
    const std::string device = ::lstat(trimmed.c_str(), &item) == 0 ? std::to_string(item.st_dev) : "none";
    const auto folders =
        VolumeIdentity::folderIdentities("trash folders\n" + device + "\n" + parentPath, [&] {
            VolumeIdentity::FolderIdentities identities;
            for (const auto& folder : trashFolders(trimmed)) {
                if (const auto identity = folderIdentity(folder))
                    identities.push_back(*identity);
            }
            return identities;
        });
    return std::ranges::find(folders, parent.front()) != folders.end();
}

// A link whose target is missing counts as existing. Any lstat failure, a denied permission
// included, reads as absent.
bool TrashLocator::itemExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool TrashLocator::numbersEachName(const std::string& path) {
    if (path.empty())
        return false;
    // The test is whether an answer is held, not what it says: a held false is returned without
    // asking the disk.
    if (const auto held = SystemTrash::heldNumbersEachName(path))
        return *held;
    return mayNumberEachName(AT_FDCWD, path.c_str());
}

bool TrashLocator::numbersEachName(const std::string& trashPath, const TrashEnvironment& environment) {
    if (trashPath.empty())
        return false;
    if (const auto held = SystemTrash::heldNumbersEachName(trashPath, environment))
        return *held;
    return mayNumberEachName(AT_FDCWD, trashPath.c_str());
}

bool TrashLocator::isRecordedItem(const FileIdentity& recorded, const FileIdentity& found,
                                  const std::string& path) {
    if (found == recorded)
        return true;
    // Reached only once equality has failed, so an unchanged inode means no match. With 10
    // recorded, a file numbered 77 of the same volume, size and date passes, but only on a disk
    // that numbers each name; that question comes last because it may have to ask the disk.
    return found.inode != recorded.inode && found.volumeUUID == recorded.volumeUUID &&
           found.size == recorded.size && found.modificationDate == recorded.modificationDate &&
           numbersEachName(path);
}

bool TrashLocator::isRecordedFile(const FileIdentity& recorded, const FileIdentity& found,
                                  const std::string& path) {
    return found.isSameFile(recorded) || isRecordedItem(recorded, found, path);
}

} // namespace kelvarin
