#include "FileSystemPrimitives/FolderMoveProbe.h"

#include "FileSystemPrimitives/FolderMoveWithoutReplacing.h"
#include "FileSystemPrimitives/FolderWithoutLinks.h"
#include "FileSystemPrimitives/RenameWithoutReplacing.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "FileSystemPrimitives/Uuid.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

// A name nobody else gives anything in a Trash.
std::string probeName() {
    return ".kelvarin-probe-" + Uuid::random().text();
}

// Removes `name` in `folder` while it is still what was made there (same file number, type and
// owner), looked at right before.
void removeMade(int folder, const std::string& name, const struct stat& made, int flags) {
    struct stat now {};
    if (lookAfresh(folder, name.c_str(), now) && now.st_ino == made.st_ino && now.st_dev == made.st_dev &&
        (now.st_mode & S_IFMT) == (made.st_mode & S_IFMT) && now.st_uid == made.st_uid)
        static_cast<void>(::unlinkat(folder, name.c_str(), flags));
}

// Whether the disk takes exclusive renames, asked with an empty file of the program's own: none
// where even that cannot be made.
std::optional<bool> takesExclusiveRenames(int files) {
    const std::string name = probeName();
    const UniqueFd file(retryOnInterrupt([&] {
        return ::openat(files, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }));
    if (!file)
        return std::nullopt;
    struct stat made {};
    if (::fstat(file.get(), &made) != 0) {
        // Cannot be told from another program's: stays.
        return std::nullopt;
    }
    const std::string renamed = probeName();
    const bool moved = retryOnInterrupt([&] {
                           return ::renameat2(files, name.c_str(), files, renamed.c_str(), RENAME_NOREPLACE);
                       }) == 0;
    const int error = errno;
    removeMade(files, moved ? renamed : name, made, 0);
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
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string name = probeName();
        if (retryOnInterrupt([&] { return ::mkdirat(folder.get(), name.c_str(), placeholderMode); }) == 0) {
            struct stat made {};
            if (lookAfresh(folder.get(), name.c_str(), made) && S_ISDIR(made.st_mode))
                removeMade(folder.get(), name, made, AT_REMOVEDIR);
            return FolderMoveVerdict::moves;
        }
        const int error = errno;
        if (error == EEXIST)
            continue;
        // The move reports these in its own words.
        if (error == ENOENT || error == ENOTDIR || error == ELOOP || error == EROFS)
            return FolderMoveVerdict::unknown;
        // No placeholder: the folder moves only where the disk takes exclusive renames.
        const auto exclusive = takesExclusiveRenames(folder.get());
        if (!exclusive)
            return FolderMoveVerdict::unknown;
        return *exclusive ? FolderMoveVerdict::moves : FolderMoveVerdict::cannotMove;
    }
    return FolderMoveVerdict::unknown;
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
