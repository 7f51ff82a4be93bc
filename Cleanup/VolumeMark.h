#pragma once

#include "FileSystemPrimitives/Uuid.h"

#include <sys/types.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

// A mark of the program's own in the user's Trash folder of a disk that names itself by nothing
// lasting (a FUSE program's constant source, an NFS export reached under several spellings): a
// random identifier written once, which stays with the disk through every mount and tells it from
// any other disk served under the same name.
namespace kelvarin::VolumeMark {

inline constexpr std::string_view fileName = ".kelvarin-volume";

// The mark's whole text: the identifier and one newline.
std::string text(const Uuid& mark);
// The identifier of a mark's text as `text` writes it; nothing else parses.
std::optional<Uuid> parse(std::string_view text);

// Why a Trash folder gives no mark: what stands at the mark's name is not one of the program's own
// marks (or is one being written now), or the system refused a read or a write (`error`: ENOSPC or
// EDQUOT on a full disk). Then the disk cannot be told, and nothing on it is taken for a recorded disk.
struct MarkError {
    enum class Kind { notOurs, failed };
    Kind kind = Kind::failed;
    int error = 0; // failed: the errno

    friend bool operator==(const MarkError&, const MarkError&) = default;
};

// The mark of the Trash folder open as `trash` (owned by `uid`, as the mover checks it), read and
// never written: none while no mark stands there yet (nothing at its name, or what a write of the
// program's own left when it stopped long ago).
std::expected<std::optional<Uuid>, MarkError> read(int trash, uid_t uid);

// The mark there, else `proposed` written now as the mark. A write another program made first
// wins; a write stopped before its text was whole is written anew once it is old enough to be no
// one's write under way.
std::expected<Uuid, MarkError> readOrMake(int trash, uid_t uid, const Uuid& proposed);

} // namespace kelvarin::VolumeMark
