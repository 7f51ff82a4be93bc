#include "FileSystemPrimitives/FolderMoveProbe.h"

#include "FileSystemPrimitives/FolderMoveWithoutReplacing.h"
#include "FileSystemPrimitives/FolderWithoutLinks.h"
#include "FileSystemPrimitives/ProgramFolders.h"
#include "FileSystemPrimitives/RenameWithoutReplacing.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "FileSystemPrimitives/Uuid.h"
#include "FileSystemPrimitives/WholeFile.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {
namespace {

namespace fs = std::filesystem;

// A probe's own names in a Trash's files/: a fresh one each time, so nothing a stopped probe left
// is in a later one's way, and none a folder or file of anyone else's carries.
constexpr std::string_view lookPrefix = ".kelvarin-look-";
constexpr std::string_view fileSuffix = "-file";
constexpr std::string_view movedSuffix = "-file-moved";
constexpr mode_t probeFileMode = S_IRUSR | S_IWUSR;

// Removes `name` in `folder` while it is still what was made there (same file number, type and
// owner), looked at right before.
void removeMade(int folder, const char* name, const struct stat& made, int flags) {
    struct stat now {};
    if (lookAfresh(folder, name, now) && now.st_ino == made.st_ino && now.st_dev == made.st_dev &&
        (now.st_mode & S_IFMT) == (made.st_mode & S_IFMT) && now.st_uid == made.st_uid)
        static_cast<void>(::unlinkat(folder, name, flags));
}

bool isGone(int error) {
    return error == ENOENT || error == ENOTDIR;
}

// The folder `name` in `at`, made private when missing, held while it is this user's own and
// nobody else may write into it; never reached through a link.
UniqueFd ownFolder(int at, const char* name, uid_t uid) {
    if (::mkdirat(at, name, S_IRWXU) != 0 && errno != EEXIST)
        return {};
    UniqueFd folder(retryOnInterrupt(
        [&] { return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
    struct stat facts {};
    if (!folder || ::fstat(folder.get(), &facts) != 0 || facts.st_uid != uid || (facts.st_mode & 022) != 0)
        return {};
    return folder;
}

// The notes folder, held: none where the data home is unknown or the folder is not the user's own.
UniqueFd openNotes(const TrashEnvironment& environment) {
    if (environment.dataHome.empty())
        return {};
    const UniqueFd home = openFolderWithoutLinks(environment.dataHome.string());
    if (!home)
        return {};
    const UniqueFd program =
        ownFolder(home.get(), std::string(ProgramFolders::name).c_str(), environment.uid);
    if (!program)
        return {};
    return ownFolder(program.get(), lookNotesFolder(environment).filename().c_str(), environment.uid);
}

// Notes that a probe named `name` is about to make things in the Trash folder `files`; written
// through before anything is made there, so a stop at any later moment finds it.
bool writeNote(int notes, const std::string& name, const fs::path& files) {
    const UniqueFd note(retryOnInterrupt([&] {
        return ::openat(notes, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }));
    if (!note)
        return false;
    if (WholeFile::writeAll(note.get(), files.native()) && ::fsync(note.get()) == 0 && ::fsync(notes) == 0)
        return true;
    ::unlinkat(notes, name.c_str(), 0);
    return false;
}

// Removes what the probe noted as `name` left in `folder`: its folder while empty (the kernel
// removes no other), its files while empty regular files. True once nothing of it is left there.
bool dropLeftBy(int folder, const std::string& name) {
    bool dropped = true;
    if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0 && !isGone(errno))
        dropped = false;
    for (const std::string& file : {name + std::string(fileSuffix), name + std::string(movedSuffix)}) {
        struct stat facts {};
        if (!lookAfresh(folder, file.c_str(), facts)) {
            dropped = dropped && isGone(errno);
            continue;
        }
        if (!S_ISREG(facts.st_mode) || facts.st_size != 0 || ::unlinkat(folder, file.c_str(), 0) != 0)
            dropped = false;
    }
    return dropped;
}

// What probes stopped halfway left in the Trash folder `files` (held as `folder`), found by their
// notes alone; each note goes once nothing of its probe is left. Notes of other Trash folders
// wait for a probe there.
void dropLeftovers(int notes, const fs::path& files, int folder) {
    const FolderStream entries = openFolderStream(
        UniqueFd(retryOnInterrupt([&] { return ::openat(notes, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); })));
    if (!entries)
        return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(entries.get())) {
        if (std::string_view(entry->d_name).starts_with(lookPrefix))
            names.emplace_back(entry->d_name);
    }
    for (const std::string& name : names) {
        const auto noted = WholeFile::readRegular(notes, name.c_str(), PATH_MAX);
        // A note stopped before its text was written: its probe made nothing yet.
        if ((noted && noted->empty()) || (noted && *noted == files.native() && dropLeftBy(folder, name)))
            static_cast<void>(::unlinkat(notes, name.c_str(), 0));
    }
}

// Whether the disk takes exclusive renames, asked with an empty file of the probe's own: none
// where even that cannot be made.
std::optional<bool> takesExclusiveRenames(int files, const std::string& name) {
    const std::string file = name + std::string(fileSuffix);
    const std::string moved = name + std::string(movedSuffix);
    const UniqueFd made(retryOnInterrupt([&] {
        return ::openat(files, file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        probeFileMode);
    }));
    if (!made)
        return std::nullopt;
    struct stat facts {};
    if (::fstat(made.get(), &facts) != 0)
        return std::nullopt; // its note removes it at the next probe
    const bool renamed = retryOnInterrupt([&] {
                             return ::renameat2(files, file.c_str(), files, moved.c_str(), RENAME_NOREPLACE);
                         }) == 0;
    const int error = errno;
    removeMade(files, renamed ? moved.c_str() : file.c_str(), facts, 0);
    if (renamed)
        return true;
    if (error == EINVAL || error == ENOSYS)
        return false;
    return std::nullopt;
}

// Asks the Trash folder `files`, held as `folder`, under the fresh name `name`.
FolderMoveVerdict ask(int folder, const std::string& name) {
    if (retryOnInterrupt([&] { return ::mkdirat(folder, name.c_str(), placeholderMode); }) == 0) {
        struct stat made {};
        if (lookAfresh(folder, name.c_str(), made) && S_ISDIR(made.st_mode))
            removeMade(folder, name.c_str(), made, AT_REMOVEDIR);
        return FolderMoveVerdict::moves;
    }
    const int error = errno;
    // Reported by the move in its own words, or a name taken, which no other program would take.
    if (mkdirErrorSpeaksForItself(error))
        return FolderMoveVerdict::unknown;
    // No placeholder: the folder moves only where the disk takes exclusive renames.
    const auto exclusive = takesExclusiveRenames(folder, name);
    if (!exclusive)
        return FolderMoveVerdict::unknown;
    return *exclusive ? FolderMoveVerdict::moves : FolderMoveVerdict::cannotMove;
}

} // namespace

fs::path lookNotesFolder(const TrashEnvironment& environment) {
    if (environment.dataHome.empty())
        return {};
    return environment.dataHome / ProgramFolders::name / "folder-looks";
}

FolderMoveVerdict probeFolderMove(const fs::path& item, const TrashEnvironment& environment) {
    const auto files = SystemTrash::trashFolder(item, environment);
    if (!files)
        return FolderMoveVerdict::unknown;
    const UniqueFd folder = openFolderWithoutLinks(files->string());
    if (!folder)
        return FolderMoveVerdict::unknown;
    // One probe at a time in this program: a probe's notes are read and removed by the next.
    static std::mutex probing;
    const std::lock_guard hold(probing);
    const UniqueFd notes = openNotes(environment);
    if (!notes)
        return FolderMoveVerdict::unknown;
    dropLeftovers(notes.get(), *files, folder.get());
    const std::string name = std::string(lookPrefix) + Uuid::random().text();
    if (!writeNote(notes.get(), name, *files))
        return FolderMoveVerdict::unknown;
    const FolderMoveVerdict verdict = ask(folder.get(), name);
    // Only once nothing of it is left does its note go; else the next probe in this Trash finds it.
    if (dropLeftBy(folder.get(), name))
        static_cast<void>(::unlinkat(notes.get(), name.c_str(), 0));
    return verdict;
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
