#pragma once

#include <sys/types.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>

// The UUID text a file identity names its volume by: the file system's own UUID (from
// /dev/disk/by-uuid) when it has one, else one derived from the file-system id and the device, so
// tmpfs and overlay folders get a stable identity too.
namespace kelvarin::VolumeIdentity {

// The volume UUID of the device holding `path` (not following a final symbolic link); none when
// the path cannot be examined.
std::optional<std::string> uuidOfPath(std::string_view path);

// The UUIDs of all mounted file systems; volumes that cannot be examined are skipped.
std::set<std::string> mountedVolumeUUIDs();

} // namespace kelvarin::VolumeIdentity
