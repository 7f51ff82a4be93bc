#include "Cleanup/VolumeIdentity.h"

#include "Cleanup/VolumeIdentityParts.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/MountInfo.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "FileSystemPrimitives/Uuid.h"
#include "StorageEngine/MountTable.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>

namespace kelvarin::VolumeIdentity {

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

} // namespace

namespace Parts {

Readings* scopeReadings() {
    return Scope::current();
}

// The mount table, read once per scope.
const MountTable& mountTable(std::optional<MountTable>& unscoped) {
    if (Scope::current() == nullptr)
        return unscoped.emplace(MountTable::current());
    if (!Scope::current()->table)
        Scope::current()->table = MountTable::current();
    return *Scope::current()->table;
}

std::array<std::uint32_t, 2> fileSystemID(const struct statfs& fs) {
    int fsid[2];
    static_assert(sizeof(fsid) == sizeof(fs.f_fsid));
    std::memcpy(fsid, &fs.f_fsid, sizeof(fsid));
    return {static_cast<std::uint32_t>(fsid[0]), static_cast<std::uint32_t>(fsid[1])};
}

// An identity named by texts that outlive a mount. Its variant bits keep it apart from the derived
// form, whose third word is a device's major number.
std::optional<std::string> named(std::string_view kind, std::string_view first, std::string_view second) {
    std::string text(kind);
    text.append(1, '\0').append(first).append(1, '\0').append(second);
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length < 16)
        return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), digest.data(), bytes.size());
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x80); // version 8: a form of our own
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Uuid(bytes).text();
}

// A file system on a server or served by a program: the kernel numbers its device anew at every
// mount, in mount order, and FUSE gives it no file-system id.
bool servedFromElsewhere(std::string_view fileSystemType) {
    return MountTable::isNetwork(fileSystemType) || MountTable::isUserSpace(fileSystemType);
}

// The name an earlier version gave a served volume: its source and type. Many FUSE programs give a
// constant source, and one export is written many ways, so it tells neither two disks apart nor
// one disk from itself; it is now kept only for disks the program never looks into, and as a form
// items recorded before may carry.
std::optional<std::string> bySource(const MountInfo::Mount& mount) {
    return named("source", mount.fileSystemType, mount.source);
}

// A file system stacked on a folder of another (an encrypted home, an overlay) reports the file
// system id of the disk below, which outlives a mount; the folder it stacks on tells two stacks on
// one disk apart. Its own device number is the kernel's anonymous one, given in mount order.
bool isStacked(const struct statfs& fs) {
    return fs.f_type == ECRYPTFS_SUPER_MAGIC || fs.f_type == OVERLAYFS_SUPER_MAGIC;
}

} // namespace Parts

using namespace Parts;

namespace {

// The form every volume without a UUID link had before: the file-system id and the device. It is
// still the identity of a local file system without one of its own (tmpfs, overlay), whose
// contents go with its mount anyway.
std::string derived(const struct statfs& fs, dev_t device) {
    std::array<std::uint8_t, 16> bytes{};
    const auto fsid = fileSystemID(fs);
    const std::uint32_t words[4] = {fsid[0], fsid[1], static_cast<std::uint32_t>(major(device)),
                                    static_cast<std::uint32_t>(minor(device))};
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<std::uint8_t>(words[i] >> (8 * (3 - b)));
    return Uuid(bytes).text();
}

// Of the mounts of such a device, the one an earlier version named it by: the one showing most of
// it, then the first by source and type.
const MountInfo::Mount* servingMount(const MountTable& table, dev_t device) {
    const MountInfo::Mount* chosen = nullptr;
    for (const MountInfo::Mount& mount : table.mounts) {
        if (mount.device != device || !servedFromElsewhere(mount.fileSystemType))
            continue;
        if (chosen == nullptr ||
            std::tuple(mount.root.size(), mount.root, mount.source, mount.fileSystemType) <
                std::tuple(chosen->root.size(), chosen->root, chosen->source, chosen->fileSystemType))
            chosen = &mount;
    }
    return chosen;
}

// A btrfs subvolume's id joins the file system's UUID and the subvolume; its device number is one
// the kernel hands out in the order subvolumes are first reached.
std::optional<std::string> bySubvolume(const struct statfs& fs) {
    const auto fsid = fileSystemID(fs);
    return named("btrfs", std::to_string(fsid[0]), std::to_string(fsid[1]));
}

std::optional<std::string> byStack(const struct statfs& fs, const MountInfo::Mount* mount) {
    const auto fsid = fileSystemID(fs);
    std::string below;
    if (mount != nullptr)
        below = mount->fileSystemType + '\0' + MountTable::stackedOn(*mount);
    return named("stacked", std::to_string(fsid[0]) + ':' + std::to_string(fsid[1]), below);
}

} // namespace

std::optional<std::string> servedIdentity(const MountTable& table, dev_t device, std::string_view home,
                                          const std::function<std::optional<Uuid>()>& mark) {
    const MountInfo::Mount* holder = table.holderOf(home);
    if (holder != nullptr && holder->device == device) {
        const auto read = mark();
        return read ? named("mark", read->text(), {}) : std::nullopt;
    }
    const MountInfo::Mount* serving = servingMount(table, device);
    return serving != nullptr ? bySource(*serving) : std::nullopt;
}

std::optional<std::string> localIdentity(const struct statfs& facts, dev_t device,
                                         const MountInfo::Mount* mount) {
    const bool anonymous = major(device) == 0;
    if (anonymous && facts.f_type == BTRFS_SUPER_MAGIC)
        return bySubvolume(facts);
    if (anonymous && isStacked(facts))
        return byStack(facts, mount);
    return derived(facts, device);
}

namespace {

// `folder` gives a descriptor of a folder on the device; it is asked only for a device without a
// UUID link that no server or program serves, whose file system's facts are read then.
template <class Folder> std::optional<std::string> readUuid(dev_t device, const Folder& folder) {
    if (auto linked = byUuid(device))
        return linked;
    const bool anonymous = major(device) == 0;
    std::optional<MountTable> unscoped;
    const MountTable* table = anonymous ? &mountTable(unscoped) : nullptr;
    if (anonymous) {
        if (servingMount(*table, device) != nullptr) {
            const std::string home = FileSystemEnvironment::homeFolderOrRoot();
            return servedIdentity(*table, device, home, [&] { return markOfServedHome(device, home); });
        }
    }
    const int fd = folder();
    struct statfs fs {};
    if (fd < 0 || ::fstatfs(fd, &fs) != 0)
        return std::nullopt;
    return localIdentity(fs, device, anonymous ? table->firstOfDevice(device) : nullptr);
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
// enters it all the time, and names it by its mark. The roots are looked at without a sync or an
// automount, and opened only for a kernel file system without a UUID link (tmpfs, overlay, btrfs).
std::set<std::string> readMounted() {
    std::set<std::string> result;
    std::optional<MountTable> unscoped;
    const MountTable& table = mountTable(unscoped);
    const std::string home = FileSystemEnvironment::homeFolderOrRoot();
    for (const MountInfo::Mount& mount : table.mounts) {
        if (!mount.mountPoint.starts_with('/') || table.mayWaitUnasked(mount, home))
            continue;
        struct statx facts {};
        if (::statx(AT_FDCWD, mount.mountPoint.c_str(),
                    AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, STATX_TYPE, &facts) != 0)
            continue;
        const dev_t device = makedev(facts.stx_dev_major, facts.stx_dev_minor);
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

std::optional<std::string> Parts::uuidOfDevice(dev_t device, const std::function<int()>& folder) {
    return uuidOf(device, folder);
}

bool Parts::isServedHome(const MountTable& table, dev_t device) {
    const MountInfo::Mount* home = table.holderOf(FileSystemEnvironment::homeFolderOrRoot());
    return major(device) == 0 && home != nullptr && home->device == device &&
           servingMount(table, device) != nullptr;
}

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

std::expected<std::string, int> identityToRecord(dev_t device, const std::string& seen) {
    std::optional<MountTable> unscoped;
    if (major(device) != 0 || !isServedHome(mountTable(unscoped), device))
        return seen;
    Readings* readings = Scope::current();
    if (readings != nullptr) {
        if (const auto known = readings->recorded.find(device); known != readings->recorded.end())
            return known->second;
    }
    const auto made = makeHomeMark(device, FileSystemEnvironment::homeFolderOrRoot());
    std::expected<std::string, int> identity = std::unexpected(made ? 0 : made.error());
    if (made) {
        if (auto mark = named("mark", made->text(), {}))
            identity = std::move(*mark);
    }
    if (readings != nullptr)
        readings->recorded.emplace(device, identity);
    return identity;
}

bool sameDiskUntold(std::string_view reviewed, std::string_view now) {
    const MarkNameFacts before = factsOfMarkName(reviewed);
    if (before.written || (!before.given && !factsOfMarkName(now).given))
        return false;
    return !mountedVolumeUUIDs().contains(std::string(reviewed));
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