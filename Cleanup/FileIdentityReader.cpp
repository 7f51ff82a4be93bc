/*
 * Turns a path into an identity built from volume, inode, size and date. Both public calls begin
 * with readItem, which stats the path through readOwn and then looks up its volume; measure goes
 * on to walk a directory with addFolder, which adds what it finds to a shared Totals. Three
 * outcomes stay apart all the way up: an error, an empty optional when nothing is there, and a
 * value.
 */
#include "Cleanup/FileIdentityReader.h"

#include "Cleanup/FolderWalk.h"
#include "Cleanup/ItemDate.h"
#include "Cleanup/VolumeIdentity.h"
#include "FileSystemPrimitives/SystemErrorText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kelvarin {

namespace {

// Running result of one measure call: the item's own facts go in first, then addFolder adds to
// them, so the order of entries in the walk does not matter.
struct Totals {
    std::int64_t size = 0;
    double newest = ItemDate::distantPast;
    bool hardLinked = false;
};

struct Own {
    struct statx info {};
    double date = 0;
    double changeTime = 0;
};

// lstat with nanosecond dates; ENOENT and ENOTDIR mean nothing is there.
std::expected<std::optional<Own>, MeasurementError> readOwn(const std::string& path) {
    Own own;
    // AT_NO_AUTOMOUNT keeps a mere look at the path from mounting something there. The kernel
    // reports in stx_mask which of the requested fields it filled in.
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_NLINK,
                &own.info) != 0) {
        // Copied at once, since a later library call may overwrite errno.
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return std::optional<Own>{};
        return std::unexpected(MeasurementError{systemErrorText(error)});
    }
    own.date = ItemDate::fromTimespec(own.info.stx_mtime.tv_sec, own.info.stx_mtime.tv_nsec);
    own.changeTime = ItemDate::fromTimespec(own.info.stx_ctime.tv_sec, own.info.stx_ctime.tv_nsec);
    return std::optional<Own>(own);
}

// Adds everything below `folder` to the totals; the first failure ends the walk.
std::optional<MeasurementError> addFolder(const std::string& root, Totals& totals,
                                          const FileIdentityReader::Seen& seen) {
    // Shared by both callbacks: the entry callback sets it and the keep-going callback reads it,
    // which stops the walk at the next batch or folder.
    std::optional<MeasurementError> failure;
    const auto walked = walkFolders(
        root, [&failure] { return !failure; },
        [&](const DirectoryEntry& entry, std::string_view, const std::string& path) {
            // Entries of the current batch can still arrive after a failure; this keeps the first
            // error and leaves the totals alone.
            if (failure)
                return false;
            if (entry.errorCode != 0) {
                failure = MeasurementError{path + ": " + systemErrorText(entry.errorCode)};
                return false;
            }
            // Called only for entries read without error, and for those of every kind, before
            // files and folders are told apart. An empty function is skipped.
            if (seen)
                seen(entry);
            // Entry dates count in whole seconds, while the folder's own date, already in the
            // totals, keeps its fraction.
            totals.newest = std::max(totals.newest, ItemDate::fromTimespec(entry.modificationTime, 0));
            if (entry.kind == DirectoryEntry::Kind::file) {
                // Counted per name: a 5-byte file with two names inside the folder adds 10.
                totals.size += entry.logicalSize;
                if (entry.linkCount >= 2)
                    totals.hardLinked = true;
                return false;
            }
            // True makes the walk descend. A mount point has already given its date above, but its
            // contents are left out.
            return entry.kind == DirectoryEntry::Kind::directory && !entry.isMountPoint &&
                   !entry.isDataless();
        });
    // Must come before the check of the walk's result: a walk stopped by the callback reports no
    // failure of its own, so the entry's error would be lost.
    if (failure)
        return failure;
    if (walked) {
        const auto& error = walked->error;
        // The named kinds are turned back into errno values so that one function words every
        // message; other kinds carry their own code.
        const int code = error.kind == DirectoryReadError::Kind::permissionDenied ? EACCES
                         : error.kind == DirectoryReadError::Kind::notFound       ? ENOENT
                         : error.kind == DirectoryReadError::Kind::notADirectory  ? ENOTDIR
                                                                                  : error.error;
        return MeasurementError{walked->folder + ": " + systemErrorText(code)};
    }
    return std::nullopt;
}

// The item's own facts and its volume; none when nothing is there.
std::expected<std::optional<std::pair<Own, std::string>>, MeasurementError>
readItem(const std::string& path) {
    auto own = readOwn(path);
    if (!own)
        return std::unexpected(own.error());
    if (!*own)
        return std::optional<std::pair<Own, std::string>>{};
    auto volume =
        VolumeIdentity::uuidOfPath(path, makedev((*own)->info.stx_dev_major, (*own)->info.stx_dev_minor));
    // The identity needs both parts, so an inode field the kernel did not fill in counts as a
    // failure, not as a number.
    if (!volume || !((*own)->info.stx_mask & STATX_INO))
        return std::unexpected(MeasurementError{FileIdentityReader::noVolumeOrFileNumber});
    return std::optional<std::pair<Own, std::string>>(std::pair{**own, std::move(*volume)});
}

} // namespace

std::expected<std::optional<ItemMeasurement>, MeasurementError>
FileIdentityReader::measure(std::string_view path) const {
    // An empty function tests false, so the walk reports its entries to nobody.
    return measure(path, Seen{});
}

std::expected<std::optional<ItemMeasurement>, MeasurementError>
FileIdentityReader::measure(std::string_view path, const Seen& seen) const {
    const std::string text(path);
    const auto read = readItem(text);
    if (!read)
        return std::unexpected(read.error());
    if (!*read)
        return std::optional<ItemMeasurement>{};
    // These names refer into the local result, which has to stay alive until the function ends.
    const auto& [own, volume] = **read;
    const auto& info = own.info;

    Totals totals;
    // Starting from the item's own date gives an empty folder a date, and lets a removed entry
    // show, since removal updates the date of the folder that held it.
    totals.newest = own.date;
    const bool isDirectory = S_ISDIR(info.stx_mode);
    // Symbolic links and special files keep size 0 and no hard-link mark.
    if (S_ISREG(info.stx_mode)) {
        totals.size = static_cast<std::int64_t>(info.stx_size);
        totals.hardLinked = info.stx_nlink >= 2;
    }
    if (isDirectory) {
        if (auto failure = addFolder(text, totals, seen))
            return std::unexpected(std::move(*failure));
    }
    ItemMeasurement measurement;
    // A folder holding files of 100 and 50 bytes gets size 150 and the newest date met.
    measurement.identity = FileIdentity{volume, info.stx_ino, totals.size, totals.newest};
    measurement.isDirectory = isDirectory;
    measurement.hasHardLinks = totals.hardLinked;
    measurement.changeTime = own.changeTime;
    return std::optional<ItemMeasurement>(std::move(measurement));
}

// With size 0 and only the item's own date, the result equals the identity from measure only if
// the measured size is 0 and nothing inside is newer.
std::expected<std::optional<FileIdentity>, MeasurementError>
FileIdentityReader::identity(std::string_view path) const {
    const auto read = readItem(std::string(path));
    if (!read)
        return std::unexpected(read.error());
    if (!*read)
        return std::optional<FileIdentity>{};
    const auto& [own, volume] = **read;
    return std::optional<FileIdentity>(FileIdentity{volume, own.info.stx_ino, 0, own.date});
}

} // namespace kelvarin
