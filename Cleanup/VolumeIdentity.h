#pragma once

#include "FileSystemPrimitives/ThreadScope.h"
#include "FileSystemPrimitives/Uuid.h"
#include "StorageEngine/MountTable.h"

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The UUID text a file identity names its volume by: the file system's own UUID (from
// /dev/disk/by-uuid) when it has one. The kernel numbers the devices of the others anew at each
// mount, so they are named by what outlives one: the disk holding the home, where a server or a
// program serves it (NFS, SMB, 9p, FUSE), by a mark the program writes in the user's Trash there
// (a source text may be any disk's, and one disk's may be written many ways); a btrfs subvolume by
// its file-system id; a file system stacked on a folder of another (eCryptfs, overlay) by the id of
// the disk below and that folder. Any other served disk, never looked into, is named by its source
// and type; any other (tmpfs), whose contents go with its mount, by its file-system id and device.
namespace kelvarin::VolumeIdentity {

// The volume UUID of the device holding `path` (not following a final symbolic link); none when
// the path cannot be examined.
std::optional<std::string> uuidOfPath(std::string_view path);
// The same for a path whose device the caller has just read: inside a scope that already knows
// the device nothing is read again, else as uuidOfPath.
std::optional<std::string> uuidOfPath(std::string_view path, dev_t device);

// The identity of the anonymous device `device`, which `table` lists among the mounts served from
// elsewhere: for the disk holding `home`, the one such disk the program acts on, the mark `mark`
// reads in the user's Trash there (none without one); for any other, the name of its source, which
// tells no two disks apart but is never looked into.
std::optional<std::string> servedIdentity(const MountTable& table, dev_t device, std::string_view home,
                                          const std::function<std::optional<Uuid>()>& mark);

// The UUIDs of the mounted file systems that can be looked into without waiting; volumes that
// cannot be examined are skipped, and so are network and FUSE mounts and those inside them, but
// for the one holding the home (MountTable::mayWaitUnasked): a server that never answers would
// hold the caller for ever.
std::set<std::string> mountedVolumeUUIDs();

// The identity the volume now holding `recordedPath` has, when `recorded` is one an earlier version
// gave it: the form made of its file-system id and a device number a later mount may change (a
// served file system, a btrfs subvolume or a stacked one, with the same file-system id), or a
// served disk's name by the source and type of one of its mounts; at the mount holding the path now
// (one looked into without asking, or the home's). None for any other identity. That names the
// disk at the place, not the one recorded: the caller proves it that one before acting there.
std::optional<std::string> adoptedIdentity(std::string_view recorded, std::string_view recordedPath);
// Whether `recorded` has the shape of one of those earlier forms.
bool mayBeEarlierForm(std::string_view recorded);

// Folder identities (device, file number) that `read` gives for `key`, such as the Trash folders
// of an item's folder: inside a scope read once per key, outside read on every call.
using FolderIdentities = std::vector<std::pair<dev_t, ino_t>>;
FolderIdentities folderIdentities(const std::string& key, const std::function<FolderIdentities()>& read);

// While a scope lives, this thread reads the UUID links, each device's UUID and the mount table at
// most once, and each key of folderIdentities: a run that examines many items in one short stretch pays for
// them once per stretch, not once per item. A scope opened inside another shares the outer one's readings.
struct Readings;
using Scope = ThreadScope<Readings>;

} // namespace kelvarin::VolumeIdentity

extern template class kelvarin::ThreadScope<kelvarin::VolumeIdentity::Readings>;
