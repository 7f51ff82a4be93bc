#include "Cleanup/VolumeIdentity.h"

#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/MountInfo.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "FileSystemPrimitives/Uuid.h"
#include "StorageEngine/MountTable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>

namespace kelvarin::VolumeIdentity {

struct Readings {
    std::optional<std::map<dev_t, std::string>> links;
    std::map<dev_t, std::optional<std::string>> devices;
    std::optional<std::set<std::string>> mounted;
    std::map<std::string, FolderIdentities> folders;
};

namespace {

// Block device to file-system UUID, from the links udev keeps.
std::map<dev_t, std::string> readLinks() {
    std::map<dev_t, std::string> links;
    std::error_code error;
    std::filesystem::directory_iterator entries("/dev/disk/by-uuid", error);
    if (error)
        return links;
    for (const auto& link : entries) {
        struct stat target {};
        if (::stat(link.path().c_str(), &target) != 0 || !S_ISBLK(target.st_mode))
            continue;
        std::string name = link.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        links.emplace(target.st_rdev, std::move(name)); // the first link of a device wins
    }
    return links;
}

// The file-system UUID of a block device; none for devices without one.
std::optional<std::string> byUuid(dev_t device) {
    if (Scope::current() == nullptr) {
        const auto links = readLinks();
        const auto found = links.find(device);
        return found == links.end() ? std::nullopt : std::optional(found->second);
    }
    if (!Scope::current()->links)
        Scope::current()->links = readLinks();
    const auto found = Scope::current()->links->find(device);
    return found == Scope::current()->links->end() ? std::nullopt : std::optional(found->second);
}

std::string derived(const struct statfs& fs, dev_t device) {
    std::array<std::uint8_t, 16> bytes{};
    int fsid[2];
    static_assert(sizeof(fsid) == sizeof(fs.f_fsid));
    std::memcpy(fsid, &fs.f_fsid, sizeof(fsid));
    const std::uint32_t words[4] = {static_cast<std::uint32_t>(fsid[0]), static_cast<std::uint32_t>(fsid[1]),
                                    static_cast<std::uint32_t>(major(device)),
                                    static_cast<std::uint32_t>(minor(device))};
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<std::uint8_t>(words[i] >> (8 * (3 - b)));
    return Uuid(bytes).text();
}

// `folder` gives a descriptor of a folder on the device; it is asked only for a device without a
// UUID link, whose file system's facts are read then.
template <class Folder> std::optional<std::string> readUuid(dev_t device, const Folder& folder) {
    if (auto named = byUuid(device))
        return named;
    const int fd = folder();
    struct statfs fs {};
    if (fd < 0 || ::fstatfs(fd, &fs) != 0)
        return std::nullopt;
    return derived(fs, device);
}

// A device's UUID stays what it was for the life of a scope.
template <class Folder> std::optional<std::string> uuidOf(dev_t device, const Folder& folder) {
    if (Scope::current() == nullptr)
        return readUuid(device, folder);
    if (const auto known = Scope::current()->devices.find(device); known != Scope::current()->devices.end())
        return known->second;
    auto uuid = readUuid(device, folder);
    Scope::current()->devices.emplace(device, uuid);
    return uuid;
}

// Mounts that may wait on a server or a program are left out, as if not connected: nothing on them
// is examined, so nothing on them is taken for gone either. The home's own is not: the program
// enters it all the time. The roots are looked at without a sync or an automount, and opened only
// for a kernel file system without a UUID link (tmpfs, overlay, btrfs).
std::set<std::string> readMounted() {
    std::set<std::string> result;
    const MountTable table = MountTable::current();
    const std::string home = FileSystemEnvironment::homeFolderOrRoot();
    for (const MountInfo::Mount& mount : table.mounts) {
        if (!mount.mountPoint.starts_with('/') || table.mayWaitUnasked(mount, home))
            continue;
        struct statx facts {};
        if (::statx(AT_FDCWD, mount.mountPoint.c_str(),
                    AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, STATX_TYPE, &facts) != 0)
            continue;
        const dev_t device = makedev(facts.stx_dev_major, facts.stx_dev_minor);
        // The kernel gives a FUSE file system no file-system id of its own: its UUID is derived
        // from the device alone, without asking its server.
        if (MountTable::isUserSpace(mount.fileSystemType)) {
            const struct statfs none {};
            result.insert(derived(none, device));
            continue;
        }
        UniqueFd root;
        auto uuid = uuidOf(device, [&] {
            root = UniqueFd(::open(mount.mountPoint.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            return root.get();
        });
        if (uuid)
            result.insert(std::move(*uuid));
    }
    return result;
}

} // namespace

std::optional<std::string> uuidOfPath(std::string_view path) {
    const std::string text(path);
    const UniqueFd fd(::open(text.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0)
        return std::nullopt;
    return uuidOf(info.st_dev, [&] { return fd.get(); });
}

std::optional<std::string> uuidOfPath(std::string_view path, dev_t device) {
    if (Scope::current() != nullptr) {
        if (const auto known = Scope::current()->devices.find(device);
            known != Scope::current()->devices.end())
            return known->second;
    }
    return uuidOfPath(path);
}

std::set<std::string> mountedVolumeUUIDs() {
    if (Scope::current() == nullptr)
        return readMounted();
    if (!Scope::current()->mounted)
        Scope::current()->mounted = readMounted();
    return *Scope::current()->mounted;
}

FolderIdentities folderIdentities(const std::string& key, const std::function<FolderIdentities()>& read) {
    if (Scope::current() == nullptr)
        return read();
    const auto known = Scope::current()->folders.find(key);
    if (known != Scope::current()->folders.end())
        return known->second;
    return Scope::current()->folders.emplace(key, read()).first->second;
}

} // namespace kelvarin::VolumeIdentity

template class kelvarin::ThreadScope<kelvarin::VolumeIdentity::Readings>;
