#include "FileSystemPrimitives/SystemErase.h"

#include "FileSystemPrimitives/MountInfo.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace kelvarin::SystemErase {

namespace fs = std::filesystem;

namespace {

struct Level {
    FolderStream stream; // closed for levels far above the one being read
    std::string name;    // in the folder one level up
    dev_t device = 0;
    ino_t inode = 0;
    bool removedInPass = false;
    int rewinds = 0;
};

// Entries removed while a folder is read may hide others from that pass; a few more passes
// settle it, and a folder that keeps filling up fails with ENOTEMPTY.
constexpr int maximumRewinds = 8;
// Only the deepest levels keep their folder open, so a tree deeper than the descriptor limit
// is still removed; a level above them is opened again through ".." when the walk returns.
constexpr std::size_t openLevels = 32;

std::optional<FileManagerError> refuseOtherFileSystem(int fd, dev_t device) {
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) != 0)
        return FileManagerError::fromErrno(errno);
    const bool mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                           (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    if (mountRoot || makedev(sx.stx_dev_major, sx.stx_dev_minor) != device)
        return FileManagerError::fromErrno(EXDEV);
    return std::nullopt;
}

std::optional<FileManagerError> startReading(Level& level, UniqueFd fd) {
    level.stream = openFolderStream(std::move(fd));
    if (!level.stream)
        return FileManagerError::fromErrno(errno);
    return std::nullopt;
}

// A file system mounted anywhere below the folder held by `fd`. The walk would stop at it, but only
// after removing whatever it met first; knowing beforehand keeps the whole item as it was.
bool holdsMountPoint(int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer)
        return false;
    return MountInfo::firstAtOrBelow(MountInfo::readOwn(),
                                     std::string_view(buffer, static_cast<std::size_t>(length))) != nullptr;
}

// Removes the folder `name` in `parent` while it is still the one examined (`device`, `inode`).
std::expected<void, FileManagerError> removeFolder(int parent, const std::string& name, dev_t device,
                                                   ino_t inode) {
    std::vector<Level> stack;
    std::size_t firstOpen = 0; // levels below this index have no stream
    // Opens a folder below `at` without following a link and starts reading it.
    const auto descend = [&](int at, const char* child) -> std::optional<FileManagerError> {
        UniqueFd fd(retryOnInterrupt(
            [&] { return ::openat(at, child, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
        if (!fd)
            return FileManagerError::fromErrno(errno);
        if (auto refused = refuseOtherFileSystem(fd.get(), device))
            return refused;
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0)
            return FileManagerError::fromErrno(errno);
        // The item itself is reopened by name: another folder put in its place is not it.
        if (stack.empty() && st.st_ino != inode)
            return FileManagerError::fromErrno(EEXIST);
        if (stack.empty() && holdsMountPoint(fd.get()))
            return FileManagerError::make(FileManagerError::Kind::otherVolume, EXDEV, mountedInside);
        Level level{FolderStream(), child, st.st_dev, st.st_ino};
        if (auto failure = startReading(level, std::move(fd)))
            return failure;
        stack.push_back(std::move(level));
        if (stack.size() - firstOpen > openLevels)
            stack[firstOpen++].stream.reset();
        return std::nullopt;
    };
    // The folder above the last level, reopened through ".." of the level being finished and
    // checked to be the very folder the walk came through: a folder moved meanwhile stops it.
    const auto reopenAbove = [&](const Level& finished) -> std::optional<FileManagerError> {
        Level& above = stack[stack.size() - 2];
        UniqueFd fd(retryOnInterrupt([&] {
            return ::openat(::dirfd(finished.stream.get()), "..",
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }));
        if (!fd)
            return FileManagerError::fromErrno(errno);
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0)
            return FileManagerError::fromErrno(errno);
        if (st.st_dev != above.device || st.st_ino != above.inode)
            return FileManagerError::make(FileManagerError::Kind::failed, 0,
                                          "a folder was moved while it was being removed");
        if (auto failure = startReading(above, std::move(fd)))
            return failure;
        firstOpen = stack.size() - 2;
        return std::nullopt;
    };

    if (auto failure = descend(parent, name.c_str()))
        return std::unexpected(*failure);
    while (!stack.empty()) {
        Level& level = stack.back();
        errno = 0;
        const dirent* entry = ::readdir(level.stream.get());
        if (entry == nullptr) {
            if (errno != 0)
                return std::unexpected(FileManagerError::fromErrno(errno));
            if (level.removedInPass && level.rewinds < maximumRewinds) {
                level.removedInPass = false;
                ++level.rewinds;
                ::rewinddir(level.stream.get());
                continue;
            }
            if (stack.size() > 1 && !stack[stack.size() - 2].stream) {
                if (auto failure = reopenAbove(level))
                    return std::unexpected(*failure);
            }
            const std::string done = std::move(stack.back().name);
            stack.pop_back();
            const int at = stack.empty() ? parent : ::dirfd(stack.back().stream.get());
            if (::unlinkat(at, done.c_str(), AT_REMOVEDIR) != 0)
                return std::unexpected(FileManagerError::fromErrno(errno));
            if (!stack.empty())
                stack.back().removedInPass = true;
            continue;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const int at = ::dirfd(level.stream.get());
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(at, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT)
                    continue;
                return std::unexpected(FileManagerError::fromErrno(errno));
            }
            folder = S_ISDIR(st.st_mode);
        }
        if (!folder) {
            if (::unlinkat(at, entry->d_name, 0) == 0) {
                level.removedInPass = true;
                continue;
            }
            if (errno == ENOENT)
                continue;
            if (errno != EISDIR)
                return std::unexpected(FileManagerError::fromErrno(errno));
        }
        if (auto failure = descend(at, entry->d_name)) {
            if (failure->kind == FileManagerError::Kind::notFound)
                continue;
            return std::unexpected(*failure);
        }
    }
    return {};
}

} // namespace

std::expected<void, FileManagerError> removeItem(const fs::path& item) {
    return removeItem(item, TrashEnvironment::current());
}

std::expected<void, FileManagerError> removeItem(const fs::path& given, const TrashEnvironment& environment) {
    // A NUL would cut the path short and name another item.
    if (given.native().find('\0') != std::string::npos)
        return std::unexpected(FileManagerError::fromErrno(EINVAL));
    fs::path item = given;
    if (item.filename().empty())
        item = item.parent_path();
    const std::string name = item.filename().string();
    if (name.empty() || name == "." || name == ".." || item == item.root_path())
        return std::unexpected(FileManagerError::fromErrno(EINVAL));
    const fs::path parentPath = item.has_parent_path() ? item.parent_path() : fs::path(".");
    UniqueFd parent(
        retryOnInterrupt([&] { return ::open(parentPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
    if (!parent)
        return std::unexpected(FileManagerError::fromErrno(errno));

    return removeItemIn(parent.get(), name, {}, item, environment);
}

std::expected<void, FileManagerError> removeItemIn(int parent, const std::string& name,
                                                   const std::function<bool(const struct stat&)>& isExpected,
                                                   const fs::path& item,
                                                   const TrashEnvironment& environment) {
    struct stat st {};
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::unexpected(FileManagerError::fromErrno(errno));
    if (isExpected && !isExpected(st))
        return std::unexpected(FileManagerError::fromErrno(EEXIST));
    if (S_ISDIR(st.st_mode)) {
        if (auto removed = removeFolder(parent, name, st.st_dev, st.st_ino); !removed)
            return removed;
    } else if (::unlinkat(parent, name.c_str(), 0) != 0) {
        return std::unexpected(FileManagerError::fromErrno(errno));
    }
    SystemTrash::removeTrashInfo(item, environment);
    return {};
}

} // namespace kelvarin::SystemErase
