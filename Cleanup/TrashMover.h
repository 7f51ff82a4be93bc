#pragma once

#include "FileSystemPrimitives/FileManagerError.h"
#include "FileSystemPrimitives/TrashEnvironment.h"
#include "Persistence/FileIdentity.h"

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
    // item that is no longer the `expected` one (file number, and for anything but a folder its
    // size and date) is refused, not moved.
    virtual std::expected<std::optional<std::string>, FileManagerError>
    move(const std::string& path, const std::optional<FileIdentity>& expected) = 0;
    // Renames the copy back from the Trash without ever replacing what is at `to`. A copy that is
    // not directly in a Trash folder of the user, or not the `expected` one, is not moved.
    virtual std::expected<void, PutBackError> putBack(const std::string& from, const std::string& to,
                                                      const std::optional<FileIdentity>& expected) = 0;
};

// The freedesktop.org Trash of this user.
class SystemTrashMover final : public TrashMover {
public:
    SystemTrashMover() : environment_(TrashEnvironment::current()) {}
    explicit SystemTrashMover(TrashEnvironment environment) : environment_(std::move(environment)) {}

    std::expected<std::optional<std::string>, FileManagerError>
    move(const std::string& path, const std::optional<FileIdentity>& expected) override;
    std::expected<void, PutBackError> putBack(const std::string& from, const std::string& to,
                                              const std::optional<FileIdentity>& expected) override;

private:
    TrashEnvironment environment_;
};

} // namespace kelvarin
