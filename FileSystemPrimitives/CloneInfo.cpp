/*
 * Reads from a file's FIEMAP extents how much of its data is not shared, and tells from a file
 * system's type whether sharing is possible there at all. CloneInfo::read walks the extent map in
 * batches and adds up the unshared extents; folderMayShareBlocks looks up the type of the file
 * system under a folder and puts it to sharesBlocks.
 */
#include "FileSystemPrimitives/CloneInfo.h"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cstring>
#include <string>
#include <vector>

#include "FileSystemPrimitives/UniqueFd.h"

namespace kelvarin {
namespace {

constexpr std::size_t extentsPerCall = 128;

constexpr std::int64_t btrfsMagic = 0x9123683E;
constexpr std::int64_t xfsMagic = 0x58465342;
constexpr std::int64_t bcachefsMagic = 0xCA451A4E;
constexpr std::int64_t zfsMagic = 0x2FC12FC1;

} // namespace

bool sharesBlocks(std::int64_t fileSystemType) {
    switch (fileSystemType) {
    case btrfsMagic:
    case xfsMagic:
    case bcachefsMagic:
    case zfsMagic:
        return true;
    default:
        return false;
    }
}

bool folderMayShareBlocks(std::string_view folder) {
    if (folder.find('\0') != std::string_view::npos)
        return false;
    const std::string terminated(folder);
    const UniqueFd fd(::open(terminated.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct statfs status {};
    if (!fd || ::fstatfs(fd.get(), &status) != 0)
        return false;
    // f_type is signed on some platforms, and a 32-bit value such as 0x9123683E could then be
    // negative; passing through uint32_t gives the positive number the constants hold.
    return sharesBlocks(static_cast<std::int64_t>(static_cast<std::uint32_t>(status.f_type)));
}

std::optional<CloneInfo> CloneInfo::read(std::string_view path) {
    if (path.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::string terminated(path);
    struct stat before {};
    if (::lstat(terminated.c_str(), &before) != 0)
        return std::nullopt;
    if (!S_ISREG(before.st_mode))
        return CloneInfo{};
    UniqueFd fd(retryOnInterrupt(
        [&] { return ::open(terminated.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); }));
    if (!fd)
        return std::nullopt;
    struct stat after {};
    // lstat and open look the path up separately; a different device or inode means the path was
    // replaced in between, and the extents would belong to another item.
    if (::fstat(fd.get(), &after) != 0 || after.st_dev != before.st_dev || after.st_ino != before.st_ino) {
        return std::nullopt;
    }

    // uint64_t elements give the kernel structures their alignment. The header is 32 bytes and an
    // extent 56, so 128 extents need 7200 bytes, or 900 elements, plus one for rounding.
    std::vector<std::uint64_t> storage(
        (sizeof(fiemap) + extentsPerCall * sizeof(fiemap_extent)) / sizeof(std::uint64_t) + 1);
    auto* map = reinterpret_cast<fiemap*>(storage.data());
    CloneInfo info;
    std::int64_t privateBytes = 0;
    std::uint64_t start = 0;
    bool first = true;
    for (;;) {
        std::memset(storage.data(), 0, storage.size() * sizeof(std::uint64_t));
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_extent_count = extentsPerCall;
        // A file system without extent maps (tmpfs, overlay, network) keeps no clone facts.
        if (::ioctl(fd.get(), FS_IOC_FIEMAP, map) != 0)
            return CloneInfo{};
        if (map->fm_mapped_extents == 0)
            break;
        bool last = false;
        for (std::uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent& extent = map->fm_extents[i];
            const bool shared = (extent.fe_flags & FIEMAP_EXTENT_SHARED) != 0;
            if (first && shared)
                info.cloneID = extent.fe_physical;
            first = false;
            if (!shared)
                privateBytes += static_cast<std::int64_t>(extent.fe_length);
            // The next batch starts where this extent ends. A file with more than 128 extents
            // takes several calls, until one carries the last-extent flag or brings no extents.
            start = extent.fe_logical + extent.fe_length;
            last = last || (extent.fe_flags & FIEMAP_EXTENT_LAST) != 0;
        }
        if (last)
            break;
    }
    // A file of holes alone has no data of its own or shared: its private size is unknown, not
    // 0, which would read as a full clone.
    if (!first)
        info.privateSize = privateBytes;
    return info;
}

} // namespace kelvarin
