#include "FileSystemPrimitives/RenameWithoutReplacing.h"

#include "FileSystemPrimitives/UniqueFd.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kelvarin {
namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

std::expected<void, int> renameWithoutReplacing(int fromFolder, const char* from, int toFolder,
                                                const char* to) {
    if (retryOnInterrupt([&] { return ::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE); }) == 0)
        return {};
    const int refused = errno;
    if (refused != EINVAL && refused != ENOSYS)
        return std::unexpected(refused);
    auto linked = linkThenUnlink(fromFolder, from, toFolder, to);
    // A folder cannot be linked: the file system's own refusal says more than the link's EPERM.
    if (!linked && linked.error() == EPERM) {
        struct stat facts {};
        if (::fstatat(fromFolder, from, &facts, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(facts.st_mode))
            return std::unexpected(refused);
    }
    return linked;
}

std::expected<void, int> linkThenUnlink(int fromFolder, const char* from, int toFolder, const char* to) {
    struct stat before {};
    if (::fstatat(fromFolder, from, &before, AT_SYMLINK_NOFOLLOW) != 0)
        return std::unexpected(errno);
    if (S_ISDIR(before.st_mode))
        return std::unexpected(EPERM);
    // linkat without AT_SYMLINK_FOLLOW links a symbolic link itself, never what it points to; it
    // fails with EEXIST where the new name is taken, atomically on NFS as well.
    if (retryOnInterrupt([&] { return ::linkat(fromFolder, from, toFolder, to, 0); }) != 0)
        return std::unexpected(errno);
    struct stat linked {};
    if (::fstatat(toFolder, to, &linked, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(linked, before))
        return std::unexpected(EBUSY);
    // The old name is removed only while it still names the file that was linked: someone may have
    // put another file there in between. Otherwise the new name goes again, so one name is left.
    struct stat still {};
    int error = EBUSY;
    if (::fstatat(fromFolder, from, &still, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(still, before)) {
        if (::unlinkat(fromFolder, from, 0) == 0)
            return {};
        error = errno;
    }
    ::unlinkat(toFolder, to, 0);
    return std::unexpected(error);
}

} // namespace kelvarin
