#include "Cleanup/TrashMover.h"

#include "Cleanup/ItemDate.h"
#include "Cleanup/TrashLocator.h"
#include "FileSystemPrimitives/RenameWithoutReplacing.h"
#include "FileSystemPrimitives/SystemTrash.h"

#include <fcntl.h>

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
        toRecord = [&](const std::filesystem::path& place) { return reserve(place.string()); };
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
    const SystemTrash::ItemCheck known =
        recognises(expected, std::nullopt, TrashLocator::numbersEachName(from));
    bool refused = false;
    SystemTrash::ItemCheck told;
    if (known || stamp)
        told = [&](const struct stat& found) {
            struct stat fresh {};
            refused = (known && !known(found)) ||
                      (stamp && !(lookAfresh(AT_FDCWD, from.c_str(), fresh) && stamp->matches(fresh)));
            return !refused;
        };
    auto moved = SystemTrash::moveOutOfTrash(from, to, environment_, told);
    if (moved)
        return {};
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
