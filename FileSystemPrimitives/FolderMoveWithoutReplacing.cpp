#include "FileSystemPrimitives/FolderMoveWithoutReplacing.h"

#include "FileSystemPrimitives/FolderWithoutLinks.h"
#include "FileSystemPrimitives/RenameWithoutReplacing.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {
namespace {

bool sameFolder(const struct stat& a, const struct stat& b) {
    return S_ISDIR(a.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The placeholder as it was made: the same folder, owner and rights.
bool asMade(const struct stat& now, const struct stat& made) {
    return sameFolder(now, made) && now.st_uid == made.st_uid && now.st_mode == made.st_mode;
}

// Whether the folder open as `folder` holds nothing, read from its start each time.
bool isEmpty(int folder) {
    if (::lseek(folder, 0, SEEK_SET) != 0)
        return false;
    alignas(dirent64) char buffer[4096];
    for (;;) {
        const ssize_t read = ::getdents64(folder, buffer, sizeof buffer);
        if (read < 0)
            return false;
        if (read == 0)
            return true;
        for (ssize_t at = 0; at < read;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            const std::string_view name(entry->d_name);
            if (name != "." && name != "..")
                return false;
            at += entry->d_reclen;
        }
    }
}

// Opens `name` in `folder` for reading its entries, never through a link.
UniqueFd openListing(int folder, const char* name) {
    return UniqueFd(retryOnInterrupt([&] {
        return ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    }));
}

// Removes `name` in `folder` while it is the empty folder held open as `held` and seen as `seen`,
// and `proof` holds for it as it is right before.
template <typename Proof>
std::expected<bool, int> removeEmptyFolder(int folder, const char* name, int held, const struct stat& seen,
                                           const Proof& proof) {
    struct stat now {};
    if (!lookAfresh(folder, name, now) || !sameFolder(now, seen) || !proof(now) || !isEmpty(held))
        return false;
    if (::unlinkat(folder, name, AT_REMOVEDIR) != 0)
        return std::unexpected(errno);
    return true;
}

PlaceholderFacts::Time timeOf(const statx_timestamp& time) {
    return {time.tv_sec, time.tv_nsec};
}

// The facts of a folder as the disk answers a fresh look, with its birth time where it keeps one;
// none without both its change and modification times.
std::optional<PlaceholderFacts> factsOf(const struct statx& facts) {
    if ((facts.stx_mask & (STATX_CTIME | STATX_MTIME | STATX_INO)) != (STATX_CTIME | STATX_MTIME | STATX_INO))
        return std::nullopt;
    PlaceholderFacts made;
    made.device = makedev(facts.stx_dev_major, facts.stx_dev_minor);
    made.inode = facts.stx_ino;
    made.changed = timeOf(facts.stx_ctime);
    made.modified = timeOf(facts.stx_mtime);
    if ((facts.stx_mask & STATX_BTIME) != 0)
        made.born = timeOf(facts.stx_btime);
    return made;
}

// Asked of the disk itself, not of what the kernel keeps of a FUSE or network disk's folder: the
// settling after a stop asks the same way. EINVAL for a disk that keeps no such times.
std::expected<PlaceholderFacts, int> placeholderFacts(int held) {
    struct statx facts {};
    if (::statx(held, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS | STATX_BTIME, &facts) != 0)
        return std::unexpected(errno);
    auto made = factsOf(facts);
    if (!made)
        return std::unexpected(EINVAL);
    return *made;
}

} // namespace

std::expected<void, int> moveFolderWithoutReplacing(int fromFolder, const char* from, int toFolder,
                                                    const char* to) {
    struct stat first {};
    if (!lookAfresh(fromFolder, from, first))
        return std::unexpected(errno);
    if (!S_ISDIR(first.st_mode))
        return std::unexpected(ENOTDIR);
    // Its place is recorded before it exists, so settling knows a put back began there.
    const PlaceholderRecord* record = PlaceholderRecord::current();
    if (record != nullptr && !record->recordBefore(std::chrono::system_clock::now()))
        return std::unexpected(ECANCELED);
    if (retryOnInterrupt([&] { return ::mkdirat(toFolder, to, placeholderMode); }) != 0) {
        const int error = errno;
        return std::unexpected(mkdirErrorSpeaksForItself(error) ? error : EINVAL);
    }
    // Held open from here on: its entries are read through it, and on a disk that numbers each
    // name on its own the number it shows stays while it is open.
    const UniqueFd held = openListing(toFolder, to);
    struct stat made {};
    // Its owner and rights are not asked for here: a disk may give every new folder its own (an
    // SMB mount's folder mode, an NFS export that maps owners), and nobody else makes this name in
    // a Trash whose info holds it, nor takes away a folder another program just made.
    if (!held || ::fstat(held.get(), &made) != 0 || !S_ISDIR(made.st_mode))
        return std::unexpected(EBUSY); // what is there cannot be told ours: it stays
    const auto fail = [&](int error) -> std::unexpected<int> {
        static_cast<void>(removeEmptyFolder(toFolder, to, held.get(), made,
                                            [&](const struct stat& now) { return asMade(now, made); }));
        return std::unexpected(error);
    };
    struct stat placed {};
    if (!lookAfresh(toFolder, to, placed) || !asMade(placed, made))
        return std::unexpected(EEXIST); // replaced right after it was made: not ours to remove
    made = placed;
    // What the disk shows of it now is what proves it ours to a settling after a stop: a folder
    // made there by anyone else has other times. Unrecorded, it goes again.
    if (record != nullptr) {
        const auto facts = placeholderFacts(held.get());
        if (!facts)
            return fail(facts.error());
        if (!record->recordMade(*facts))
            return fail(ECANCELED);
    }

    // Right before the rename: the folder is still the one first seen, the placeholder still the
    // one made and empty.
    struct stat source {};
    if (!lookAfresh(fromFolder, from, source))
        return fail(errno);
    if (!sameFolder(source, first))
        return fail(EBUSY);
    struct stat now {};
    if (!lookAfresh(toFolder, to, now) || !asMade(now, made))
        return std::unexpected(EEXIST);
    if (!isEmpty(held.get()))
        return std::unexpected(EEXIST); // another program's entry is in it: it stays with it
    // A plain rename replaces an empty folder only: one that gained an entry since fails it.
    if (retryOnInterrupt([&] { return ::renameat(fromFolder, from, toFolder, to); }) != 0) {
        const int error = errno;
        if (!lookAfresh(toFolder, to, now) || !asMade(now, made))
            return std::unexpected(EEXIST);
        return fail(error == ENOTEMPTY ? EEXIST : error);
    }
    return {};
}

bool mkdirErrorSpeaksForItself(int error) {
    switch (error) {
    case EEXIST:
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case EROFS:
    case ENOSPC:
    case EDQUOT:
    case EIO:
    case EACCES:
    case EPERM:
    case EMLINK:
    case ENAMETOOLONG:
    case ESTALE:
    case ENOTCONN:
        return true;
    default:
        return false;
    }
}

std::expected<void, int> moveWithoutReplacing(int fromFolder, const char* from, int toFolder,
                                              const char* to) {
    auto moved = renameWithoutReplacing(fromFolder, from, toFolder, to);
    if (moved || (moved.error() != EINVAL && moved.error() != ENOSYS))
        return moved;
    // The refusal comes back for a folder, which cannot be linked.
    struct stat facts {};
    if (!lookAfresh(fromFolder, from, facts) || !S_ISDIR(facts.st_mode))
        return moved;
    return moveFolderWithoutReplacing(fromFolder, from, toFolder, to);
}

namespace {

// The folder holding `place`, an absolute path with a last name of its own, opened without following
// a link anywhere on the way; that last name in `name`. None for any other path.
UniqueFd holdingFolder(const std::filesystem::path& place, std::string& name) {
    name = place.filename().string();
    if (!place.is_absolute() || name.empty() || name == "." || name == "..")
        return {};
    return openFolderWithoutLinks(place.parent_path().string());
}

// Removes the empty folder `name` of `folder` while `proof` holds for it, looked at right before.
template <typename Proof>
std::expected<bool, int> dropEmptyFolder(int folder, const std::string& name, const Proof& proof) {
    struct stat seen {};
    if (!lookAfresh(folder, name.c_str(), seen) || !S_ISDIR(seen.st_mode))
        return false;
    const UniqueFd held = openListing(folder, name.c_str());
    struct stat facts {};
    if (!held || ::fstat(held.get(), &facts) != 0 || !sameFolder(facts, seen))
        return false;
    return removeEmptyFolder(folder, name.c_str(), held.get(), facts, proof);
}

} // namespace

std::expected<bool, int> dropTrashPlaceholder(const std::filesystem::path& trashedItem,
                                              const TrashEnvironment& environment) {
    std::string name;
    const UniqueFd files = holdingFolder(trashedItem, name);
    if (!files || !SystemTrash::isDirectlyInTrash(trashedItem, environment))
        return false;
    // Nobody else puts anything at a name whose trash info is there, and the info was written
    // before the placeholder: whatever owner and rights the disk gave it, an empty folder there is
    // the placeholder.
    const UniqueFd info = openFolderWithoutLinks(trashedItem.parent_path().parent_path().string() + "/info");
    struct stat facts {};
    if (!info || ::fstatat(info.get(), (name + ".trashinfo").c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(facts.st_mode))
        return false;
    return dropEmptyFolder(files.get(), name, [](const struct stat&) { return true; });
}

namespace {

thread_local const PlaceholderRecord* innermostRecord = nullptr;

} // namespace

PlaceholderRecord::PlaceholderRecord(Record record, Seen seen)
    : record_(std::move(record)), seen_(std::move(seen)), outer_(innermostRecord) {
    innermostRecord = this;
}

PlaceholderRecord::~PlaceholderRecord() {
    innermostRecord = outer_;
}

const PlaceholderRecord* PlaceholderRecord::current() {
    return innermostRecord;
}

std::string PlaceholderFacts::text() const {
    std::string out = std::to_string(device) + ' ' + std::to_string(inode);
    for (const Time& time : {changed, modified})
        out += ' ' + std::to_string(time.seconds) + ' ' + std::to_string(time.nanoseconds);
    if (born)
        out += ' ' + std::to_string(born->seconds) + ' ' + std::to_string(born->nanoseconds);
    return out;
}

std::optional<PlaceholderFacts> PlaceholderFacts::parse(std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t space = std::min(text.find(' ', at), text.size());
        parts.push_back(text.substr(at, space - at));
        at = space + 1;
    }
    if (parts.size() != 6 && parts.size() != 8)
        return std::nullopt;
    const auto number = [](std::string_view part, auto& value) {
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        return error == std::errc() && end == part.data() + part.size();
    };
    PlaceholderFacts facts;
    const auto time = [&](std::size_t at, Time& value) {
        return number(parts[at], value.seconds) && number(parts[at + 1], value.nanoseconds) &&
               value.nanoseconds < 1'000'000'000;
    };
    if (!number(parts[0], facts.device) || !number(parts[1], facts.inode) || !time(2, facts.changed) ||
        !time(4, facts.modified))
        return std::nullopt;
    if (parts.size() == 8) {
        Time born;
        if (!time(6, born))
            return std::nullopt;
        facts.born = born;
    }
    return facts;
}

namespace {

// The folder `name` of `folder` as the disk answers now, its birth time too where the disk keeps one.
std::optional<struct statx> freshTimes(int folder, const char* name) {
    struct statx facts {};
    if (::statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS | STATX_BTIME,
                &facts) != 0)
        return std::nullopt;
    return facts;
}

// Whether each time the disk keeps of a folder lies in the span a placeholder recorded at
// `madeAfter` is made and left in.
bool madeRightAfter(const struct statx& facts, std::chrono::system_clock::time_point madeAfter) {
    using namespace std::chrono;
    const auto within = [&](const statx_timestamp& time) {
        const auto at = system_clock::time_point(
            duration_cast<system_clock::duration>(seconds(time.tv_sec) + nanoseconds(time.tv_nsec)));
        return at >= madeAfter - placeholderTimesBefore && at <= madeAfter + placeholderTimesAfter;
    };
    if ((facts.stx_mask & (STATX_CTIME | STATX_MTIME)) != (STATX_CTIME | STATX_MTIME))
        return false;
    return within(facts.stx_ctime) && within(facts.stx_mtime) &&
           ((facts.stx_mask & STATX_BTIME) == 0 || within(facts.stx_btime));
}

} // namespace

std::expected<bool, int> dropLeftPlaceholder(const std::filesystem::path& place,
                                             std::chrono::system_clock::time_point madeAfter) {
    std::string name;
    const UniqueFd folder = holdingFolder(place, name);
    if (!folder)
        return false;
    return dropEmptyFolder(folder.get(), name, [&](const struct stat& now) {
        const auto facts = freshTimes(folder.get(), name.c_str());
        return facts && S_ISDIR(facts->stx_mode) && facts->stx_ino == now.st_ino &&
               makedev(facts->stx_dev_major, facts->stx_dev_minor) == now.st_dev &&
               madeRightAfter(*facts, madeAfter);
    });
}

std::expected<bool, int> dropLeftPlaceholder(const std::filesystem::path& place,
                                             const PlaceholderFacts& made) {
    std::string name;
    const UniqueFd folder = holdingFolder(place, name);
    if (!folder)
        return false;
    // A disk that numbers each name on its own gives numbers anew at its next mount, which most
    // often takes the same device number again: there its own times alone tell the placeholder.
    const bool keepsNumbers = !mayNumberEachName(folder.get(), name.c_str());
    return dropEmptyFolder(folder.get(), name, [&](const struct stat& now) {
        const auto fresh = freshTimes(folder.get(), name.c_str());
        if (!fresh || !S_ISDIR(fresh->stx_mode) || fresh->stx_ino != now.st_ino ||
            makedev(fresh->stx_dev_major, fresh->stx_dev_minor) != now.st_dev)
            return false;
        const auto facts = factsOf(*fresh);
        if (!facts || facts->changed != made.changed || facts->modified != made.modified ||
            (made.born && facts->born != made.born))
            return false;
        return !keepsNumbers || (facts->device == made.device && facts->inode == made.inode);
    });
}

bool holdsEmptyFolder(const std::filesystem::path& place) {
    std::string name;
    const UniqueFd folder = holdingFolder(place, name);
    if (!folder)
        return false;
    const UniqueFd held = openListing(folder.get(), name.c_str());
    return held && isEmpty(held.get());
}

} // namespace kelvarin
