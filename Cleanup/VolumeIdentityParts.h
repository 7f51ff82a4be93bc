#pragma once

// What the files of VolumeIdentity share among themselves: the readings a scope keeps and the naming
// pieces the mark looks and adoption's forms build on. Nothing outside those files includes this.

#include "Cleanup/VolumeIdentity.h"
#include "FileSystemPrimitives/MountInfo.h"
#include "FileSystemPrimitives/Uuid.h"
#include "StorageEngine/MountTable.h"

#include <sys/statfs.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kelvarin::VolumeIdentity {

struct Readings {
    std::optional<std::map<dev_t, std::string>> links;
    std::map<dev_t, std::optional<std::string>> devices;
    std::optional<std::set<std::string>> mounted;
    std::map<std::string, FolderIdentities> folders;
    std::optional<MountTable> table;
    bool marksChecked = false; // whether the mount table and namespace were polled for the marks
    std::map<dev_t, std::expected<std::string, int>> recorded; // identityToRecord's answers
};

namespace Parts {

// This thread's scope's readings, none outside every scope. Asked here, not of Scope in each file:
// the scope's thread-local state is reached from the file that instantiates it.
Readings* scopeReadings();

// The mount table, read once per scope; outside a scope read into `unscoped`.
const MountTable& mountTable(std::optional<MountTable>& unscoped);

// A file system on a server or served by a program: the kernel numbers its device anew at every
// mount, in mount order, and FUSE gives it no file-system id.
bool servedFromElsewhere(std::string_view fileSystemType);

// The file-system id `fstatfs` gives, as two words.
std::array<std::uint32_t, 2> fileSystemID(const struct statfs& fs);

// An identity named by texts that outlive a mount, in a form of the program's own.
std::optional<std::string> named(std::string_view kind, std::string_view first, std::string_view second);

// The name an earlier version gave a served volume: its source and type.
std::optional<std::string> bySource(const MountInfo::Mount& mount);

// A file system stacked on a folder of another (an encrypted home, an overlay).
bool isStacked(const struct statfs& fs);

// The identity of `device`, kept for the life of a scope; `folder` gives a descriptor of a folder on
// it, asked only where the file system's facts are needed.
std::optional<std::string> uuidOfDevice(dev_t device, const std::function<int()>& folder);

// Whether the served disk numbered `device` is the one holding the home, which is named by its mark.
bool isServedHome(const MountTable& table, dev_t device);

// The mark of a served home's disk written where it has none yet, as the one it was given: the
// disk keeps the identity its items were read under. An errno when it could not be written.
std::expected<Uuid, int> makeHomeMark(dev_t device, const std::string& home);

} // namespace Parts

} // namespace kelvarin::VolumeIdentity
