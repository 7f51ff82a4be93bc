#include "Cleanup/VolumeIdentity.h"

#include "FileSystemPrimitives/MountInfo.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "FileSystemPrimitives/Uuid.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>

namespace kelvarin::VolumeIdentity {

namespace {

// The file-system UUID of a block device, from the links udev keeps; none for devices without one.
std::optional<std::string> byUuid(dev_t device) {
    std::error_code error;
    std::filesystem::directory_iterator links("/dev/disk/by-uuid", error);
    if (error)
        return std::nullopt;
    for (const auto& link : links) {
        struct stat target {};
        if (::stat(link.path().c_str(), &target) != 0 || !S_ISBLK(target.st_mode) || target.st_rdev != device)
            continue;
        std::string name = link.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        return name;
    }
    return std::nullopt;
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

std::optional<std::string> uuidOf(int fd, dev_t device) {
    if (auto named = byUuid(device))
        return named;
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return std::nullopt;
    return derived(fs, device);
}

} // namespace

std::optional<std::string> uuidOfPath(std::string_view path) {
    const std::string text(path);
    const UniqueFd fd(::open(text.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0)
        return std::nullopt;
    return uuidOf(fd.get(), info.st_dev);
}

std::set<std::string> mountedVolumeUUIDs() {
    std::set<std::string> result;
    for (const MountInfo::Mount& mount : MountInfo::readOwn()) {
        const UniqueFd fd(::open(mount.mountPoint.c_str(), O_PATH | O_CLOEXEC));
        struct stat info {};
        if (!fd || ::fstat(fd.get(), &info) != 0)
            continue;
        if (auto uuid = uuidOf(fd.get(), info.st_dev))
            result.insert(std::move(*uuid));
    }
    return result;
}

} // namespace kelvarin::VolumeIdentity
