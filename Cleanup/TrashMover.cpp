#include "Cleanup/TrashMover.h"

#include "FileSystemPrimitives/SystemTrash.h"

namespace kelvarin {

std::expected<std::optional<std::string>, FileManagerError>
SystemTrashMover::move(const std::string& path, std::optional<std::uint64_t> expectedInode) {
    auto moved = SystemTrash::moveToTrash(path, environment_, expectedInode);
    if (!moved)
        return std::unexpected(moved.error());
    return std::optional<std::string>(moved->string());
}

std::expected<void, PutBackError> SystemTrashMover::putBack(const std::string& from, const std::string& to,
                                                            std::optional<std::uint64_t> expectedInode) {
    auto moved = SystemTrash::moveExclusively(from, to, environment_, expectedInode);
    if (moved)
        return {};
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
