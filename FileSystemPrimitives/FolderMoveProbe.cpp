#include "FileSystemPrimitives/FolderMoveProbe.h"

#include "FileSystemPrimitives/FolderMoveWithoutReplacing.h"
#include "FileSystemPrimitives/FolderWithoutLinks.h"
#include "FileSystemPrimitives/RenameWithoutReplacing.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

// Names of the program's own in a Trash's files/, the same every time, so a probe a kill stopped
// halfway leaves nothing the next one does not remove.
constexpr const char* probeFolder = ".kelvarin-probe";
constexpr const char* probeFile = ".kelvarin-probe-file";
constexpr const char* probeFileMoved = ".kelvarin-probe-file-moved";
constexpr mode_t probeFileMode = S_IRUSR | S_IWUSR;

// An empty file of this process's owner with the rights a probe gives it.
bool isProbeFile(const struct stat& facts) {
    return S_ISREG(facts.st_mode) && facts.st_size == 0 && (facts.st_mode & 07777) == probeFileMode &&
           facts.st_uid == ::geteuid();
}

// Removes `name` in `folder` while it is still what was made there (same file number, type and
// owner), looked at right before.
void removeMade(int folder, const char* name, const struct stat& made, int flags) {
    struct stat now {};
    if (lookAfresh(folder, name, now) && now.st_ino == made.st_ino && now.st_dev == made.st_dev &&
        (now.st_mode & S_IFMT) == (made.st_mode & S_IFMT) && now.st_uid == made.st_uid)
        static_cast<void>(::unlinkat(folder, name, flags));
}

// What a probe stopped halfway left: its empty folder, as settling knows a placeholder, and its
// empty file. Anything else under those names is not the program's, and stays.
void dropLeftovers(const fs::path& files, int folder) {
    static_cast<void>(dropLeftPlaceholder(files / probeFolder));
    for (const char* name : {probeFile, probeFileMoved}) {
        struct stat facts {};
        if (lookAfresh(folder, name, facts) && isProbeFile(facts))
            removeMade(folder, name, facts, 0);
    }
}

// Whether the disk takes exclusive renames, asked with an empty file of the program's own: none
// where even that cannot be made.
std::optional<bool> takesExclusiveRenames(int files) {
    const UniqueFd file(retryOnInterrupt([&] {
        return ::openat(files, probeFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        probeFileMode);
    }));
    if (!file)
        return std::nullopt;
    struct stat made {};
    if (::fstat(file.get(), &made) != 0)
        return std::nullopt; // cannot be told from another program's: stays
    const bool moved = retryOnInterrupt([&] {
                           return ::renameat2(files, probeFile, files, probeFileMoved, RENAME_NOREPLACE);
                       }) == 0;
    const int error = errno;
    removeMade(files, moved ? probeFileMoved : probeFile, made, 0);
    if (moved)
        return true;
    if (error == EINVAL || error == ENOSYS)
        return false;
    return std::nullopt;
}

} // namespace

FolderMoveVerdict probeFolderMove(const fs::path& item, const TrashEnvironment& environment) {
    const auto files = SystemTrash::trashFolder(item, environment);
    if (!files)
        return FolderMoveVerdict::unknown;
    const UniqueFd folder = openFolderWithoutLinks(files->string());
    if (!folder)
        return FolderMoveVerdict::unknown;
    // One probe at a time in this program: the names are the same every time.
    static std::mutex probing;
    const std::lock_guard hold(probing);
    dropLeftovers(*files, folder.get());
    if (retryOnInterrupt([&] { return ::mkdirat(folder.get(), probeFolder, placeholderMode); }) == 0) {
        struct stat made {};
        if (lookAfresh(folder.get(), probeFolder, made) && S_ISDIR(made.st_mode))
            removeMade(folder.get(), probeFolder, made, AT_REMOVEDIR);
        return FolderMoveVerdict::moves;
    }
    const int error = errno;
    // Taken by something not the program's, or reported by the move in its own words.
    if (error == EEXIST || error == ENOENT || error == ENOTDIR || error == ELOOP || error == EROFS)
        return FolderMoveVerdict::unknown;
    // No placeholder: the folder moves only where the disk takes exclusive renames.
    const auto exclusive = takesExclusiveRenames(folder.get());
    if (!exclusive)
        return FolderMoveVerdict::unknown;
    return *exclusive ? FolderMoveVerdict::moves : FolderMoveVerdict::cannotMove;
}

bool takesExclusiveRenamesByKind(const fs::path& item) {
    struct statfs facts {};
    if (::statfs(item.c_str(), &facts) != 0)
        return false;
    switch (static_cast<unsigned long>(facts.f_type)) {
    case EXT4_SUPER_MAGIC: // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

FolderMoveVerdict FolderMoveProbe::verdict(const fs::path& item) {
    struct stat facts {};
    if (::lstat(item.c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode))
        return FolderMoveVerdict::moves;
    {
        const std::lock_guard hold(lock_);
        if (const auto known = known_.find(facts.st_dev); known != known_.end())
            return known->second;
    }
    // Asked outside the lock: a slow disk holds up only its own items.
    const FolderMoveVerdict verdict = probeFolderMove(item, environment_);
    const std::lock_guard hold(lock_);
    return known_.try_emplace(facts.st_dev, verdict).first->second;
}

void FolderMoveProbe::forget() {
    const std::lock_guard hold(lock_);
    known_.clear();
}

} // namespace kelvarin
