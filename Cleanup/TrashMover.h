#pragma once

#include "FileSystemPrimitives/FileManagerError.h"
#include "FileSystemPrimitives/TrashEnvironment.h"
#include "Persistence/FileIdentity.h"

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <expected>
#include <functional>
#include <optional>
#include <set>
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

    // The message of a put back refused because what lies at the copy's place in the Trash is not
    // what its checks found there.
    static constexpr const char* replaced =
        "The item in the Trash changed or was replaced while it was being put back. It stays in the Trash.";
};

// The item's own device, file number and change time, read right before its re-check. Nothing can
// set a change time back, so a replacement made after that moment shows here even when it took the
// same file number, size and date, and so does another file system mounted over its folder.
struct CheckedStamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec changeTime{};

    // None when nothing can be read at the path; a link is read as itself.
    static std::optional<CheckedStamp> read(const std::string& path);
    // The same asked of the disk itself, not of the facts the kernel keeps of a FUSE or network
    // disk's files for a while, which a link made through another name of the file leaves behind.
    static std::optional<CheckedStamp> readAfresh(const std::string& path);
    bool matches(const struct stat& found) const;
};

// The one seam between the cleanup and the Trash.
class TrashMover {
public:
    virtual ~TrashMover() = default;
    // Moves the item to the Trash by rename and answers where it landed, when that is known. An
    // item that is no longer the `expected` one (file number, and for anything but a folder its
    // size and date) is refused, not moved, and so is one whose device, file number or change
    // time differ from the `stamp` read before its re-check.
    // `reserve` is told each place in the Trash, with the zone the info's date is written in
    // (SystemTrash::trashInfoZone), before the item's info is written there, and stops the move
    // with nothing written when it answers false. A failure with
    // `SystemTrash::mountedInsideInTrash` leaves the item at the place it was told last.
    using Reserve = std::function<bool(const std::string& place, std::int64_t infoZone)>;
    virtual std::expected<std::optional<std::string>, FileManagerError>
    move(const std::string& path, const std::optional<FileIdentity>& expected,
         const std::optional<CheckedStamp>& stamp, const Reserve& reserve) = 0;
    // The place the item would take in the Trash as things stand, none among `taken`; none when
    // that is not known before the move.
    virtual std::optional<std::string> freePlace(const std::string& path,
                                                 const std::set<std::string>& taken) {
        (void)path;
        (void)taken;
        return std::nullopt;
    }
    // Renames the copy back from the Trash without ever replacing what is at `to`. A copy that is
    // not directly in a Trash folder of the user is not moved. Nor is one that is not the
    // `expected` one, or whose device, file number or change time, read afresh right before it
    // moves, differ from the `stamp` read afresh as its checks began: that one fails with
    // `PutBackError::replaced`. So does a put back where what arrived at `to`, looked at through its
    // folder held from before the move, is not what the last check saw at the copy's name (another
    // program swapped it in meanwhile): that goes back to the copy's name with the item's trash
    // info, where nothing took the name meanwhile, else it stays at `to`.
    virtual std::expected<void, PutBackError> putBack(const std::string& from, const std::string& to,
                                                      const std::optional<FileIdentity>& expected,
                                                      const std::optional<CheckedStamp>& stamp) = 0;
};

// The freedesktop.org Trash of this user.
class SystemTrashMover final : public TrashMover {
public:
    SystemTrashMover() : environment_(TrashEnvironment::current()) {}
    explicit SystemTrashMover(TrashEnvironment environment) : environment_(std::move(environment)) {}

    std::expected<std::optional<std::string>, FileManagerError>
    move(const std::string& path, const std::optional<FileIdentity>& expected,
         const std::optional<CheckedStamp>& stamp, const Reserve& reserve) override;
    std::optional<std::string> freePlace(const std::string& path,
                                         const std::set<std::string>& taken) override;
    std::expected<void, PutBackError> putBack(const std::string& from, const std::string& to,
                                              const std::optional<FileIdentity>& expected,
                                              const std::optional<CheckedStamp>& stamp) override;

private:
    TrashEnvironment environment_;
};

} // namespace kelvarin
