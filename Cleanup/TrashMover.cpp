#include "Cleanup/TrashMover.h"

#include "Cleanup/ItemDate.h"
#include "Cleanup/TrashLocator.h"
#include "FileSystemPrimitives/FolderMoveWithoutReplacing.h"
#include "FileSystemPrimitives/FolderWithoutLinks.h"
#include "FileSystemPrimitives/Log.h"
#include "FileSystemPrimitives/RenameWithoutReplacing.h"
#include "FileSystemPrimitives/SystemErrorText.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "FileSystemPrimitives/WholeFile.h"

#include <fcntl.h>

#include <filesystem>

namespace kelvarin {

namespace {

// The item found through its held folder against the identity the checks measured. A folder's
// recorded size and date are those of its contents, so its own date may only be older.
// Where the disk numbers each name on its own, a number read before the item was last moved is
// none of its names' now: its size and date tell it.
SystemTrash::ItemCheck recognises(const std::optional<FileIdentity>& expected,
                                  const std::optional<CheckedStamp>& stamp = std::nullopt,
                                  bool eachNameNumbered = false) {
    if (!expected && !stamp)
        return {};
    return [expected, stamp, eachNameNumbered](const struct stat& found) {
        if (stamp && !stamp->matches(found))
            return false;
        if (!expected)
            return true;
        const FileIdentity& identity = *expected;
        if (found.st_ino != identity.inode && !eachNameNumbered)
            return false;
        const double date = ItemDate::fromTimespec(found.st_mtim.tv_sec, found.st_mtim.tv_nsec);
        if (S_ISDIR(found.st_mode))
            return date <= identity.modificationDate;
        const std::int64_t size = S_ISREG(found.st_mode) ? found.st_size : 0;
        return size == identity.size && date == identity.modificationDate;
    };
}

// Whether what arrived at a put back's place is what its checks let move, as they saw it right
// before. A folder keeps its number through a rename on every disk; a file that moved by a link
// and an unlink where the disk numbers each name on its own shows another, and its facts tell it.
bool isWhatMoved(const struct stat& arrived, const struct stat& checked, bool eachNameNumbered) {
    if (arrived.st_dev != checked.st_dev || (arrived.st_mode & S_IFMT) != (checked.st_mode & S_IFMT))
        return false;
    if (S_ISDIR(arrived.st_mode) || !eachNameNumbered)
        return arrived.st_ino == checked.st_ino;
    return arrived.st_mode == checked.st_mode && arrived.st_uid == checked.st_uid &&
           arrived.st_size == checked.st_size && arrived.st_mtim.tv_sec == checked.st_mtim.tv_sec &&
           arrived.st_mtim.tv_nsec == checked.st_mtim.tv_nsec;
}

// The folder of `path`, opened without following a link, while it is this user's own and nobody
// else may write into it.
UniqueFd ownFolder(const std::filesystem::path& path, uid_t uid) {
    UniqueFd folder = openFolderWithoutLinks(path.string());
    struct stat facts {};
    if (!folder || ::fstat(folder.get(), &facts) != 0 || !S_ISDIR(facts.st_mode) || facts.st_uid != uid ||
        (facts.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return {};
    return folder;
}

// Gives what arrived at `name` of `toFolder` in the item's place, while it is still there, back the
// Trash name `trashedItem` it came from, never replacing what took that name meanwhile, then the
// item's trash info `info` that the put back removed: the Trash is as the other program left it.
void sendBack(int toFolder, const std::string& name, const struct stat& arrived,
              const std::string& trashedItem, const std::optional<std::string>& info, uid_t uid) {
    const std::filesystem::path copy(trashedItem);
    const UniqueFd files = ownFolder(copy.parent_path(), uid);
    struct stat now {};
    if (!files || !lookAfresh(toFolder, name.c_str(), now) || now.st_dev != arrived.st_dev ||
        now.st_ino != arrived.st_ino) {
        logError("trash", "what took the place of " + trashedItem + " stays where it was put back");
        return;
    }
    // This move is no put back: nothing of it goes into the item's record.
    const PlaceholderRecord unrecorded([](std::chrono::system_clock::time_point) { return true; });
    const std::string trashName = copy.filename().string();
    if (const auto moved = moveWithoutReplacing(toFolder, name.c_str(), files.get(), trashName.c_str());
        !moved) {
        logError("trash", "what took the place of " + trashedItem +
                              " stays where it was put back: " + systemErrorText(moved.error()));
        return;
    }
    if (!info)
        return;
    const UniqueFd infos = ownFolder(copy.parent_path().parent_path() / "info", uid);
    const std::string infoName = trashName + ".trashinfo";
    const UniqueFd written(infos ? retryOnInterrupt([&] {
        return ::openat(infos.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0600);
    })
                                 : -1);
    if (!written || !WholeFile::writeAll(written.get(), *info))
        logError("trash", "the trash info of " + trashedItem + " could not be written again");
}

} // namespace

std::optional<CheckedStamp> CheckedStamp::read(const std::string& path) {
    struct stat facts {};
    if (::lstat(path.c_str(), &facts) != 0)
        return std::nullopt;
    return CheckedStamp{facts.st_dev, facts.st_ino, facts.st_ctim};
}

std::optional<CheckedStamp> CheckedStamp::readAfresh(const std::string& path) {
    struct stat facts {};
    if (!lookAfresh(AT_FDCWD, path.c_str(), facts))
        return std::nullopt;
    return CheckedStamp{facts.st_dev, facts.st_ino, facts.st_ctim};
}

bool CheckedStamp::matches(const struct stat& found) const {
    return found.st_dev == device && found.st_ino == inode && found.st_ctim.tv_sec == changeTime.tv_sec &&
           found.st_ctim.tv_nsec == changeTime.tv_nsec;
}

std::expected<std::optional<std::string>, FileManagerError>
SystemTrashMover::move(const std::string& path, const std::optional<FileIdentity>& expected,
                       const std::optional<CheckedStamp>& stamp, const Reserve& reserve) {
    SystemTrash::Reserve toRecord;
    if (reserve)
        toRecord = [&](const std::filesystem::path& place, long zone) {
            return reserve(place.string(), zone);
        };
    auto moved = SystemTrash::moveToTrash(path, environment_, recognises(expected, stamp), toRecord);
    if (!moved)
        return std::unexpected(moved.error());
    return std::optional<std::string>(moved->string());
}

std::optional<std::string> SystemTrashMover::freePlace(const std::string& path,
                                                       const std::set<std::string>& taken) {
    auto place = SystemTrash::freePlace(path, environment_, taken);
    if (!place)
        return std::nullopt;
    return place->string();
}

std::expected<void, PutBackError> SystemTrashMover::putBack(const std::string& from, const std::string& to,
                                                            const std::optional<FileIdentity>& expected,
                                                            const std::optional<CheckedStamp>& stamp) {
    // Where each name has its own number, size and date fit any folder not newer than the item's
    // contents: the stamp read as the checks began tells a folder put at the name since.
    const bool eachNameNumbered = TrashLocator::numbersEachName(from);
    const SystemTrash::ItemCheck known = recognises(expected, std::nullopt, eachNameNumbered);
    bool refused = false;
    // What the last check let move, as it saw it.
    std::optional<struct stat> checked;
    const SystemTrash::ItemCheck told = [&](const struct stat& found) {
        struct stat fresh {};
        refused = (known && !known(found)) ||
                  (stamp && !(lookAfresh(AT_FDCWD, from.c_str(), fresh) && stamp->matches(fresh)));
        if (!refused)
            checked = found;
        return !refused;
    };
    // Something swapped in at the copy's name between the last check and the rename moves instead
    // of it: what arrives is looked at through the folder it arrives in, held from before, and the
    // info the move removes is kept to go back with it.
    const std::filesystem::path destination(to);
    const std::string name = destination.filename().string();
    const UniqueFd toFolder =
        name.empty() ? UniqueFd() : openFolderWithoutLinks(destination.parent_path().string());
    const auto info = toFolder ? SystemTrash::readTrashInfo(from, environment_) : std::nullopt;
    auto moved = SystemTrash::moveOutOfTrash(from, to, environment_, told);
    if (moved) {
        struct stat arrived {};
        if (checked && toFolder && lookAfresh(toFolder.get(), name.c_str(), arrived) &&
            !isWhatMoved(arrived, *checked, eachNameNumbered)) {
            sendBack(toFolder.get(), name, arrived, from, info, environment_.uid);
            return std::unexpected(PutBackError{PutBackError::Kind::failed, PutBackError::replaced});
        }
        return {};
    }
    // Something lies at the copy's place, but not what the checks found there.
    if (moved.error().kind == ExclusiveMoveError::Kind::notFound && refused)
        return std::unexpected(PutBackError{PutBackError::Kind::failed, PutBackError::replaced});
    switch (moved.error().kind) {
    case ExclusiveMoveError::Kind::destinationExists:
        return std::unexpected(PutBackError{PutBackError::Kind::destinationExists, {}});
    case ExclusiveMoveError::Kind::otherVolume:
        return std::unexpected(PutBackError{PutBackError::Kind::otherVolume, {}});
    case ExclusiveMoveError::Kind::notFound:
        return std::unexpected(PutBackError{PutBackError::Kind::notFound, {}});
    case ExclusiveMoveError::Kind::failed:
        break;
    }
    return std::unexpected(PutBackError{PutBackError::Kind::failed, moved.error().message});
}

} // namespace kelvarin
