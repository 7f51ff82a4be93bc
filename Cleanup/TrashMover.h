#pragma once

#include "FileSystemPrimitives/FileManagerError.h"
#include "FileSystemPrimitives/TrashEnvironment.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace kelvarin {

// Why a put back did not happen; nothing was moved.
struct PutBackError {
    enum class Kind { failed, destinationExists, otherVolume, notFound };
    Kind kind = Kind::failed;
    std::string message; // failed only

    friend bool operator==(const PutBackError& a, const PutBackError& b) {
        return a.kind == b.kind && (a.kind != Kind::failed || a.message == b.message);
    }
};

// The one seam between the cleanup and the Trash.
class TrashMover {
public:
    virtual ~TrashMover() = default;
    // Moves the item to the Trash by rename and answers where it landed, when that is known. An
    // item whose file number is no longer `expectedInode` is refused, not moved.
    virtual std::expected<std::optional<std::string>, FileManagerError>
    move(const std::string& path, std::optional<std::uint64_t> expectedInode) = 0;
    // Renames the copy back without ever replacing what is at `to`.
    virtual std::expected<void, PutBackError> putBack(const std::string& from, const std::string& to,
                                                      std::optional<std::uint64_t> expectedInode) = 0;
};

// The freedesktop.org Trash of this user.
class SystemTrashMover final : public TrashMover {
public:
    SystemTrashMover() : environment_(TrashEnvironment::current()) {}
    explicit SystemTrashMover(TrashEnvironment environment) : environment_(std::move(environment)) {}

    std::expected<std::optional<std::string>, FileManagerError>
    move(const std::string& path, std::optional<std::uint64_t> expectedInode) override;
    std::expected<void, PutBackError> putBack(const std::string& from, const std::string& to,
                                              std::optional<std::uint64_t> expectedInode) override;

private:
    TrashEnvironment environment_;
};

} // namespace kelvarin
