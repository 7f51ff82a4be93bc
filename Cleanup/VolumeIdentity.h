#pragma once

#include "Cleanup/VolumeAdoptionForms.h"
#include "Cleanup/VolumeMarkLooks.h"
#include "FileSystemPrimitives/ThreadScope.h"
#include "FileSystemPrimitives/Uuid.h"
#include "StorageEngine/MountTable.h"

#include <sys/statfs.h>
#include <sys/types.h>

#include <expected>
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
//
// A served home's mark is written only right before the program first moves something into that
// Trash: a look (a scan, a listing, a re-check) writes nothing into the home. Until then the disk is
// given a mark of its own for the life of its mount, unwritten, and named by it as by a written one,
// so its items are listed, offered and re-checked as any others. Right before the moves of a clean
// (identityToRecord) that mark is written through VolumeMark::readOrMake, never over one there, and
// the items are recorded under the mark the Trash then holds: nothing is recorded under a mark that
// is not there. A disk whose mark cannot be written (a full disk) moves nothing. Items cleaned there
// before that take its identity again (VolumeAdoption) have it written the same way: its Trash holds
// what the program moved there.
namespace kelvarin::VolumeIdentity {

// The volume UUID of the device holding `path` (not following a final symbolic link); none when
// the path cannot be examined.
std::optional<std::string> uuidOfPath(std::string_view path);
// The same for a path whose device the caller has just read: inside a scope that already knows
// the device nothing is read again, else as uuidOfPath.
std::optional<std::string> uuidOfPath(std::string_view path, dev_t device);

// The identity of the anonymous device `device`, which `table` lists among the mounts served from
// elsewhere: for the disk holding `home`, the one such disk the program acts on, the mark `mark`
// gives (markOfServedHome; none when it cannot be told); for any other, the name of its source,
// which tells no two disks apart but is never looked into.
std::optional<std::string> servedIdentity(const MountTable& table, dev_t device, std::string_view home,
                                          const std::function<std::optional<Uuid>()>& mark);

// Whether an item read on the disk named `reviewed`, whose place is now on the one named `now`, may
// still be on the same disk, which cannot be told: a served home's disk named, then or now, by a mark
// this process gave it while it had none (markOfServedHome), unless `reviewed` is a mark seen in a
// Trash or a disk connected now. Such a name lives in the program alone: lost with a restart that
// finds no runtime folder, or a mount change where the kernel cannot tell one mount from the next,
// the disk is named anew, and the name its items were read under tells of no other disk.
bool sameDiskUntold(std::string_view reviewed, std::string_view now);

// The identity to record an item under, right before it moves into the Trash of its disk, numbered
// `device`, whose identity was read as `seen`: for a served home, the mark its Trash holds, written
// first when it has none yet; for any other disk `seen`. An errno when the mark could not be
// written (ENOSPC, EDQUOT: the disk is full), 0 when it cannot be told for another reason; then
// nothing may move there. Within a scope each disk is marked once.
std::expected<std::string, int> identityToRecord(dev_t device, const std::string& seen);

// The identity of a disk without a UUID link that no server or program serves, from the facts
// `fstatfs` gives of a folder on it and the first mount of its device (none where not known).
std::optional<std::string> localIdentity(const struct statfs& facts, dev_t device,
                                         const MountInfo::Mount* mount);

// The UUIDs of the mounted file systems that can be looked into without waiting; volumes that
// cannot be examined are skipped, and so are network and FUSE mounts and those inside them, but
// for the one holding the home (MountTable::mayWaitUnasked): a server that never answers would
// hold the caller for ever.
std::set<std::string> mountedVolumeUUIDs();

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
