#pragma once

#include "FileSystemPrimitives/Uuid.h"

#include <sys/types.h>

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

// The mark of the Trash folder open as `trash` (owned by `uid`, as the mover checks it): the one
// there, else one written now. A write another program made first wins; a write stopped before its
// text was whole is written anew once it is old enough to be no one's write under way. None when
// the mark can be neither read nor written, or what stands at its name is not one of the program's
// own marks: then the disk cannot be told, and nothing on it is taken for a recorded disk.
std::optional<Uuid> readOrMake(int trash, uid_t uid);

} // namespace kelvarin::VolumeMark
