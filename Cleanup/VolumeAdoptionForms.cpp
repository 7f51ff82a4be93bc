#include "Cleanup/VolumeAdoptionForms.h"

#include "Cleanup/VolumeIdentityParts.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace kelvarin::VolumeIdentity {

using namespace Parts;

namespace {

// The form made of the file-system id and the device: its third word is the device's major number,
// 0 for an anonymous device.
bool isDeviceForm(std::string_view recorded) {
    const auto parsed = Uuid::parse(recorded);
    return parsed && std::all_of(parsed->bytes().begin() + 8, parsed->bytes().begin() + 12,
                                 [](std::uint8_t byte) { return byte == 0; });
}

// A name of the program's own (`named`), such as one made of a served disk's source.
bool isNamedForm(std::string_view recorded) {
    const auto parsed = Uuid::parse(recorded);
    return parsed && (parsed->bytes()[6] & 0xF0) == 0x80 && (parsed->bytes()[8] & 0xC0) == 0x80;
}

} // namespace

bool mayBeEarlierForm(std::string_view recorded) {
    return isDeviceForm(recorded) || isNamedForm(recorded);
}

namespace {

// The anonymous device of the mount now holding `recordedPath`, where it is one looked into without
// asking or the home's; its root is looked at without a sync or an automount.
const MountInfo::Mount* placeOf(const MountTable& table, std::string_view recordedPath, dev_t& device) {
    const MountInfo::Mount* holder = table.holderOf(recordedPath);
    if (holder == nullptr || !holder->mountPoint.starts_with('/') ||
        table.mayWaitUnasked(*holder, FileSystemEnvironment::homeFolderOrRoot()))
        return nullptr;
    struct statx facts {};
    if (::statx(AT_FDCWD, holder->mountPoint.c_str(),
                AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, STATX_TYPE, &facts) != 0 ||
        facts.stx_dev_major != 0)
        return nullptr;
    device = makedev(facts.stx_dev_major, facts.stx_dev_minor);
    return holder;
}

} // namespace

std::expected<std::string, int> identityToRecordAt(std::string_view recordedPath, const std::string& seen) {
    std::optional<MountTable> unscoped;
    dev_t device = 0;
    if (placeOf(mountTable(unscoped), recordedPath, device) == nullptr)
        return seen;
    return identityToRecord(device, seen);
}

std::optional<std::string> identityInPlaceOfMark(std::string_view recorded, std::string_view recordedPath) {
    if (!isNamedForm(recorded))
        return std::nullopt;
    std::optional<MountTable> unscoped;
    const MountTable& table = mountTable(unscoped);
    dev_t device = 0;
    const MountInfo::Mount* holder = placeOf(table, recordedPath, device);
    if (holder == nullptr || !isServedHome(table, device))
        return std::nullopt;
    UniqueFd root;
    const auto now = uuidOfDevice(device, [&] {
        root = UniqueFd(::open(holder->mountPoint.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        return root.get();
    });
    if (!now || *now == recorded)
        return std::nullopt;
    return now;
}

std::optional<std::string> adoptedIdentity(std::string_view recorded, std::string_view recordedPath) {
    std::optional<MountTable> unscoped;
    const MountTable& table = mountTable(unscoped);
    dev_t device = 0;
    const MountInfo::Mount* holder = placeOf(table, recordedPath, device);
    if (holder == nullptr)
        return std::nullopt;
    UniqueFd root;
    const auto opened = [&] {
        if (!root)
            root = UniqueFd(::open(holder->mountPoint.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        return root.get();
    };
    const auto now = uuidOfDevice(device, opened);
    if (!now || *now == recorded)
        return std::nullopt;
    const bool served = servedFromElsewhere(holder->fileSystemType);
    // A served disk's earlier name by source and type, from any of its mounts: the same export
    // mounted at several places was named by whichever showed most of it.
    if (served && isNamedForm(recorded)) {
        for (const MountInfo::Mount& mount : table.mounts) {
            if (mount.device == device && servedFromElsewhere(mount.fileSystemType) &&
                bySource(mount) == recorded)
                return now;
        }
    }
    if (!isDeviceForm(recorded))
        return std::nullopt;
    // The form made of the file-system id and the device number: the id must be the one the disk
    // gives now, none for FUSE, whose server is not asked.
    std::array<std::uint32_t, 2> earlier{};
    if (!served || !MountTable::isUserSpace(holder->fileSystemType)) {
        struct statfs fs {};
        if (opened() < 0 || ::fstatfs(root.get(), &fs) != 0)
            return std::nullopt;
        // Any other file system's identity keeps that form.
        if (!served && fs.f_type != BTRFS_SUPER_MAGIC && !isStacked(fs))
            return std::nullopt;
        earlier = fileSystemID(fs);
    }
    const auto parsed = Uuid::parse(recorded);
    const auto word = [&](int i) {
        std::uint32_t value = 0;
        for (int b = 0; b < 4; ++b)
            value = (value << 8) | parsed->bytes()[static_cast<std::size_t>(i * 4 + b)];
        return value;
    };
    if (word(0) != earlier[0] || word(1) != earlier[1])
        return std::nullopt;
    return now;
}

} // namespace kelvarin::VolumeIdentity
