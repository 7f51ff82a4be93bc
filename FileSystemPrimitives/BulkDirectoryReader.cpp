/*
 * Lists folders with getdents64 and examines their entries with statx, without following symbolic
 * links. read and readAt open a folder and hand its descriptor to list, which runs the shared
 * record loop and passes each name through examine before calling the caller back; listNames runs
 * the same loop without the examination. The loop fills one buffer that belongs to the reader, so
 * a callback must not start another listing on the same reader. Credentials are captured at
 * construction and used later to work out user access.
 */
#include "FileSystemPrimitives/BulkDirectoryReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <string>

namespace kelvarin {
namespace {

// A link is described itself, looking at an automount point does not trigger it, and a network
// file system may answer from cached attributes, so remote sizes and times can lag.
constexpr int entryStatFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;
constexpr unsigned entryStatMask =
    STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MTIME;
constexpr unsigned accessStatMask = STATX_UID | STATX_GID;

// Offset of d_name in the kernel's linux_dirent64: ino (8), off (8), reclen (2), type (1).
constexpr std::size_t direntNameOffset = offsetof(struct dirent64, d_name);

DirectoryEntry::Kind kindOfMode(std::uint32_t mode) {
    switch (mode & S_IFMT) {
    case S_IFREG:
        return DirectoryEntry::Kind::file;
    case S_IFDIR:
        return DirectoryEntry::Kind::directory;
    case S_IFLNK:
        return DirectoryEntry::Kind::symbolicLink;
    default:
        return DirectoryEntry::Kind::other;
    }
}

// The fallback when statx gives no type. Sockets, devices and DT_UNKNOWN, which some file systems
// report for every entry, all come out as other.
DirectoryEntry::Kind kindOfDirentType(unsigned char type) {
    switch (type) {
    case DT_REG:
        return DirectoryEntry::Kind::file;
    case DT_DIR:
        return DirectoryEntry::Kind::directory;
    case DT_LNK:
        return DirectoryEntry::Kind::symbolicLink;
    default:
        return DirectoryEntry::Kind::other;
    }
}

// O_NOFOLLOW guards only the last component; RESOLVE_NO_SYMLINKS extends the refusal to the
// components before it. The structure starts zeroed because openat2 rejects stray values in it.
// Failure is -1 with errno set.
int openNoSymlinks(const char* path) {
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    return static_cast<int>(
        retryOnInterrupt([&] { return ::syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how); }));
}

// Opens the path one component at a time, never holding more than two descriptors. Used for
// paths over PATH_MAX and where openat2 is missing; O_NOFOLLOW on every step keeps links out.
std::expected<UniqueFd, DirectoryReadError> openByComponents(std::string_view path) {
    UniqueFd current(retryOnInterrupt(
        [&] { return ::open(path.starts_with('/') ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (!current)
        return std::unexpected(DirectoryReadError::fromErrno(errno));
    std::string component;
    std::size_t position = 0;
    while (position < path.size()) {
        // With no slash left, find gives npos and the minimum turns it into the end of the path.
        // For "/a//b" the steps are: empty at 0, "a" at 1, empty at 3, "b" at 4. Empty components
        // are skipped, so doubled and trailing slashes change nothing.
        const std::size_t slash = std::min(path.find('/', position), path.size());
        if (slash > position) {
            component.assign(path.substr(position, slash - position));
            UniqueFd next(retryOnInterrupt([&] {
                return ::openat(current.get(), component.c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            }));
            // errno is saved before the move, because closing the previous folder's descriptor can
            // overwrite it. That folder has to stay open until openat has resolved the next
            // component against it.
            const int error = errno;
            current = std::move(next);
            if (!current)
                return std::unexpected(DirectoryReadError::fromErrno(error));
        }
        position = slash + 1;
    }
    return current;
}

} // namespace

// At least 4096 bytes, since getdents64 fails with EINVAL when the next record does not fit, and a
// record with a 255-byte name needs about 280. capacity_ is declared before buffer_, so it is
// already set when the buffer is sized.
BulkDirectoryReader::BulkDirectoryReader(std::size_t capacity, bool requestsUserAccess)
    : capacity_(std::max<std::size_t>(capacity, 4096)), requestsUserAccess_(requestsUserAccess),
      buffer_(new std::byte[capacity_]) {
    if (requestsUserAccess_) {
        credentials_.uid = ::geteuid();
        credentials_.gid = ::getegid();
        const int count = ::getgroups(0, nullptr);
        if (count > 0) {
            credentials_.groups.resize(static_cast<std::size_t>(count));
            const int got = ::getgroups(count, credentials_.groups.data());
            credentials_.groups.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        }
    }
}

std::expected<UniqueFd, DirectoryReadError> BulkDirectoryReader::open(std::string_view path) {
    // A NUL inside the bytes would silently name a different folder.
    if (path.find('\0') != std::string_view::npos) {
        return std::unexpected(DirectoryReadError::system(EINVAL));
    }
    if (path.empty())
        return std::unexpected(DirectoryReadError::notFound());
    if (path.size() >= PATH_MAX)
        return openByComponents(path);

    char terminated[PATH_MAX];
    std::memcpy(terminated, path.data(), path.size());
    terminated[path.size()] = '\0';
    const int fd = openNoSymlinks(terminated);
    if (fd >= 0)
        return UniqueFd(fd);
    const int error = errno;
    // ENOSYS means a kernel without openat2. ENAMETOOLONG can also come from a single overlong
    // component, in which case the walk meets the same error and reports it.
    if (error == ENAMETOOLONG || error == ENOSYS)
        return openByComponents(path);
    return std::unexpected(DirectoryReadError::fromErrno(error));
}

std::expected<UniqueFd, DirectoryReadError> BulkDirectoryReader::openAt(int parent, std::string_view name) {
    // One component only: a slash, a NUL, "." or ".." would name some other folder.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
        return std::unexpected(DirectoryReadError::system(EINVAL));
    }
    // A name is at most NAME_MAX bytes; anything longer is refused by the kernel all the same.
    if (name.size() > NAME_MAX)
        return std::unexpected(DirectoryReadError::fromErrno(ENAMETOOLONG));
    char terminated[NAME_MAX + 1];
    std::memcpy(terminated, name.data(), name.size());
    terminated[name.size()] = '\0';
    UniqueFd folder(retryOnInterrupt(
        [&] { return ::openat(parent, terminated, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
    if (!folder)
        return std::unexpected(DirectoryReadError::fromErrno(errno));
    return folder;
}

std::expected<void, DirectoryReadError> BulkDirectoryReader::readAt(int parent, std::string_view name,
                                                                    std::string_view path, UniqueFd* opened,
                                                                    const ShouldContinue& shouldContinue,
                                                                    const OnEntry& onEntry) {
    auto folder = parent >= 0 ? openAt(parent, name) : open(path);
    if (!folder)
        return std::unexpected(folder.error());
    auto listed = list(folder->get(), shouldContinue, onEntry);
    // The descriptor is handed over even when the listing failed or was stopped; when the folder
    // could not be opened, *opened is left as it was. Without a receiver the descriptor closes on
    // return. Its read position has moved, so listing it again would need a rewind.
    if (opened != nullptr)
        *opened = std::move(*folder);
    return listed;
}

std::expected<void, DirectoryReadError> BulkDirectoryReader::read(std::string_view path,
                                                                  const ShouldContinue& shouldContinue,
                                                                  const OnEntry& onEntry) {
    auto folder = open(path);
    if (!folder)
        return std::unexpected(folder.error());
    return list(folder->get(), shouldContinue, onEntry);
}

// The getdents64 loop shared by the listings: `onRecord(name, inode, direntType)` for every entry
// but "." and "..", with `name` NUL-terminated in the buffer; an error it returns ends the listing.
template <class OnRecord>
std::expected<void, DirectoryReadError>
BulkDirectoryReader::forEachName(int folder, const ShouldContinue& shouldContinue, OnRecord&& onRecord) {
    // Stopping returns success, here and after a batch, so a caller that must tell a stopped
    // listing from a complete one has to remember its own answer.
    if (!shouldContinue())
        return {};
    for (;;) {
        const ssize_t filled =
            retryOnInterrupt([&] { return ::getdents64(folder, buffer_.get(), capacity_); });
        if (filled < 0)
            return std::unexpected(DirectoryReadError::fromErrno(errno));
        if (filled == 0)
            return {};

        const auto end = static_cast<std::size_t>(filled);
        std::size_t offset = 0;
        bool batchHadEntries = false;
        while (offset < end) {
            if (offset + direntNameOffset > end)
                return std::unexpected(DirectoryReadError::system(EIO));
            const std::byte* record = buffer_.get() + offset;
            unsigned short length = 0;
            std::memcpy(&length, record + offsetof(struct dirent64, d_reclen), sizeof length);
            // A length that covers no name leaves nothing to read, and a length of 0 would keep
            // offset in place and loop forever; one reaching past end would take in bytes the
            // kernel did not fill.
            if (length <= direntNameOffset || offset + length > end) {
                return std::unexpected(DirectoryReadError::system(EIO));
            }
            ino64_t inode = 0;
            std::memcpy(&inode, record + offsetof(struct dirent64, d_ino), sizeof inode);
            const auto type = static_cast<unsigned char>(record[offsetof(struct dirent64, d_type)]);
            const char* nameBytes = reinterpret_cast<const char*>(record + direntNameOffset);
            // Records are padded, so the name ends at its NUL and not at the record's end. For
            // "abc" the record is 19 + 3 + 1 = 23 bytes, rounded up to 24; strnlen may look at 5
            // bytes and stops after 3.
            const std::string_view name(nameBytes, ::strnlen(nameBytes, length - direntNameOffset));
            offset += length;

            if (name == "." || name == "..")
                continue;
            batchHadEntries = true;
            // The name points into the buffer, which the next getdents64 call overwrites; a
            // callback that keeps it has to copy it.
            if (auto failed = onRecord(name, static_cast<std::uint64_t>(inode), type); !failed)
                return failed;
        }
        // A batch of nothing but "." and ".." is no batch: an empty folder is asked once.
        if (batchHadEntries && !shouldContinue())
            return {};
    }
}

std::expected<void, DirectoryReadError>
BulkDirectoryReader::listNames(int folder, const ShouldContinue& shouldContinue, const OnName& onName) {
    return forEachName(folder, shouldContinue,
                       [&](std::string_view name, std::uint64_t inode,
                           unsigned char type) -> std::expected<void, DirectoryReadError> {
                           onName(name, inode, type);
                           return {};
                       });
}

// An empty optional means the entry has vanished, and an error means the folder's own device could
// not be read. An entry that statx refused for another reason is still returned, with errorCode
// set. folderDevice is written without a lock, so threads working at once must each pass their
// own.
std::expected<std::optional<DirectoryEntry>, DirectoryReadError>
BulkDirectoryReader::examine(int folder, const char* name, std::uint64_t inode, unsigned char type,
                             std::optional<std::uint64_t>& folderDevice) const {
    // The folder's own device is asked only when an entry needs it: a subfolder that does not
    // call itself a mount root, or an entry that cannot be examined. Folders without subfolders
    // are most folders, and they skip the call.
    const auto deviceOfFolder = [&]() -> std::expected<std::uint64_t, DirectoryReadError> {
        if (!folderDevice) {
            struct stat folderStat {};
            if (::fstat(folder, &folderStat) != 0)
                return std::unexpected(DirectoryReadError::fromErrno(errno));
            folderDevice = static_cast<std::uint64_t>(folderStat.st_dev);
        }
        return *folderDevice;
    };
    const unsigned mask = entryStatMask | (requestsUserAccess_ ? accessStatMask : 0u);

    DirectoryEntry entry;
    // Filled whole by the kernel on success and not read on failure.
    struct statx facts;
    if (::statx(folder, name, entryStatFlags, mask, &facts) != 0) {
        const int error = errno;
        // Gone between the listing and the look: it is no longer in the folder.
        if (error == ENOENT)
            return std::optional<DirectoryEntry>{};
        const auto device = deviceOfFolder();
        if (!device)
            return std::unexpected(device.error());
        entry.kind = kindOfDirentType(type);
        entry.fileID = inode;
        entry.errorCode = error;
        entry.device = *device;
        return std::optional<DirectoryEntry>(entry);
    }
    // Facts the file system did not return keep their defaults.
    entry.kind = (facts.stx_mask & STATX_TYPE) != 0 ? kindOfMode(facts.stx_mode) : kindOfDirentType(type);
    entry.fileID = facts.stx_ino;
    // makedev packs the two numbers into the form st_dev uses, which the comparison with the
    // folder's device below relies on.
    entry.device = makedev(facts.stx_dev_major, facts.stx_dev_minor);
    entry.modificationTime = facts.stx_mtime.tv_sec;
    if ((facts.stx_attributes_mask & facts.stx_attributes & STATX_ATTR_COMPRESSED) != 0) {
        entry.flags |= DirectoryEntry::compressedFlag;
    }
    if (entry.kind == DirectoryEntry::Kind::directory) {
        const auto mountBits = STATX_ATTR_MOUNT_ROOT | STATX_ATTR_AUTOMOUNT;
        entry.isMountPoint = (facts.stx_attributes_mask & facts.stx_attributes & mountBits) != 0;
        if (!entry.isMountPoint) {
            // Another device without a mount root: a subvolume, which a scan does not enter.
            const auto device = deviceOfFolder();
            if (!device)
                return std::unexpected(device.error());
            entry.isMountPoint = entry.device != *device;
        }
    } else {
        entry.linkCount = facts.stx_nlink;
        entry.logicalSize = static_cast<std::int64_t>(facts.stx_size);
        // stx_blocks counts 512-byte units whatever the file system's block size. A sparse file of
        // 1,048,576 bytes with 8 units on disk keeps that logical size but has an allocated size
        // of 4096.
        entry.allocatedSize = static_cast<std::int64_t>(facts.stx_blocks) * 512;
    }
    // All three facts are needed: with the owner or group missing, the wrong permission class
    // could be picked.
    if (requestsUserAccess_ &&
        (facts.stx_mask & (STATX_MODE | accessStatMask)) == (STATX_MODE | accessStatMask)) {
        entry.userAccess = accessFor(facts.stx_mode, facts.stx_uid, facts.stx_gid, entry.kind);
    }
    return std::optional<DirectoryEntry>(entry);
}

std::expected<void, DirectoryReadError>
BulkDirectoryReader::list(int folder, const ShouldContinue& shouldContinue, const OnEntry& onEntry) {
    // Empty at the start of each listing and filled by the first entry that needs it, so one
    // listing makes at most one successful fstat.
    std::optional<std::uint64_t> folderDevice;
    return forEachName(folder, shouldContinue,
                       [&](std::string_view name, std::uint64_t inode,
                           unsigned char type) -> std::expected<void, DirectoryReadError> {
                           auto entry = examine(folder, name.data(), inode, type, folderDevice);
                           if (!entry)
                               return std::unexpected(entry.error());
                           if (*entry)
                               onEntry(**entry, name);
                           return {};
                       });
}

// Works from the permission bits alone, and the first class that matches decides, even when a
// later one would grant more. With mode 0640 the owner gets 6, a group member 4 and anyone else 0;
// with mode 0077 the owner gets 0 although the others get 7.
std::uint32_t BulkDirectoryReader::accessFor(std::uint32_t mode, std::uint32_t uid, std::uint32_t gid,
                                             DirectoryEntry::Kind kind) const {
    if (credentials_.uid == 0) {
        // Root reads and writes anything; it may execute only what someone may execute.
        const bool executable = kind == DirectoryEntry::Kind::directory || (mode & 0111) != 0;
        return DirectoryEntry::readAccess | DirectoryEntry::writeAccess |
               (executable ? DirectoryEntry::executeAccess : 0u);
    }
    if (uid == credentials_.uid)
        return (mode >> 6) & 7;
    const bool inGroup =
        gid == credentials_.gid || std::ranges::find(credentials_.groups, gid) != credentials_.groups.end();
    if (inGroup)
        return (mode >> 3) & 7;
    return mode & 7;
}

} // namespace kelvarin
