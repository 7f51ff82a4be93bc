#include "FileSystemPrimitives/RenameWithoutReplacing.h"

#include "FileSystemPrimitives/UniqueFd.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <utility>

namespace kelvarin {
namespace {

bool sameObject(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What every name of one file shows alike, even where each name has a file number of its own.
bool sameContentFacts(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_mode == b.st_mode && a.st_uid == b.st_uid && a.st_gid == b.st_gid &&
           a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Two names of one file on such a file system: the same facts, and a link count that counts both.
bool sameLinkedFacts(const struct stat& a, const struct stat& b) {
    return sameContentFacts(a, b) && a.st_nlink == b.st_nlink && a.st_nlink >= 2;
}

thread_local const RetiringMark* innermostMark = nullptr;

bool look(int folder, const char* name, struct stat& facts) {
    return lookAfresh(folder, name, facts);
}

bool gone(int error) {
    return error == ENOENT || error == ENOTDIR;
}

using Proof = std::function<bool(const struct stat& held, const struct stat& kept)>;

// Gives the hidden name back to `name` without replacing anything there; false where the hidden
// name stays: `name` was taken again meanwhile, or the hidden one could not go after a link, and
// the next move of the name finds it.
bool giveBack(int folder, const std::string& hidden, const char* name, const Proof& proof) {
    if (retryOnInterrupt(
            [&] { return ::renameat2(folder, hidden.c_str(), folder, name, RENAME_NOREPLACE); }) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (retryOnInterrupt([&] { return ::linkat(folder, hidden.c_str(), folder, name, 0); }) != 0)
        return false;
    // Nobody else knows the hidden name, so it goes once the name proves to hold the same file.
    struct stat held {};
    struct stat named {};
    return look(folder, hidden.c_str(), held) && look(folder, name, named) && proof(held, named) &&
           ::unlinkat(folder, hidden.c_str(), 0) == 0;
}

enum class Retired { removed, replaced, unproven, failed };

struct Retiring {
    Retired outcome = Retired::failed;
    int error = 0;
};

// Removes `name`, seen as `seen`, only once it proves a second name of the file `kept` names. The
// name moves to its hidden retiring name first and is checked there: a file another program puts
// at `name` meanwhile keeps it, and one renamed there just before the move is given its name back.
// Where the hidden name is taken or the rename is refused, the name is looked at once more right
// before it is removed instead.
Retiring retire(int folder, const char* name, const struct stat& seen, int keptFolder, const char* kept,
                const Proof& proof) {
    const auto proven = [&](const struct stat& held) {
        struct stat keeper {};
        return sameObject(held, seen) && look(keptFolder, kept, keeper) && proof(held, keeper);
    };
    const auto removeDirectly = [&]() -> Retiring {
        struct stat again {};
        if (!look(folder, name, again))
            return {gone(errno) ? Retired::replaced : Retired::failed, errno};
        if (!sameObject(again, seen))
            return {Retired::replaced, 0};
        if (!proven(again))
            return {Retired::unproven, 0};
        if (::unlinkat(folder, name, 0) != 0)
            return {Retired::failed, errno};
        return {Retired::removed, 0};
    };
    const std::string hidden = retiringName(name, RetiringMark::current());
    struct stat taken {};
    if (look(folder, hidden.c_str(), taken) || !gone(errno))
        return removeDirectly();
    int moved =
        retryOnInterrupt([&] { return ::renameat2(folder, name, folder, hidden.c_str(), RENAME_NOREPLACE); });
    // A plain rename may replace, but only a name just seen free that nobody else uses.
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS))
        moved = retryOnInterrupt([&] { return ::renameat(folder, name, folder, hidden.c_str()); });
    if (moved != 0) {
        if (gone(errno))
            return {Retired::replaced, errno};
        return removeDirectly();
    }
    struct stat held {};
    // What the name held by the rename is not what was seen: it is given back, and the file seen
    // lives on under the name it is kept by.
    if (!look(folder, hidden.c_str(), held) || !sameObject(held, seen)) {
        static_cast<void>(giveBack(folder, hidden, name, proof));
        return {Retired::replaced, 0};
    }
    if (!proven(held))
        return {giveBack(folder, hidden, name, proof) ? Retired::unproven : Retired::failed, EBUSY};
    if (::unlinkat(folder, hidden.c_str(), 0) != 0) {
        const int error = errno;
        static_cast<void>(giveBack(folder, hidden, name, proof));
        return {Retired::failed, error};
    }
    return {Retired::removed, 0};
}

} // namespace

RetiringMark::RetiringMark(std::string mark) : mark_(std::move(mark)), outer_(innermostMark) {
    innermostMark = this;
}

RetiringMark::~RetiringMark() {
    innermostMark = outer_;
}

std::string_view RetiringMark::current() {
    return innermostMark ? std::string_view(innermostMark->mark_) : std::string_view();
}

// libfuse's high-level file systems without `use_ino` number each name on its own, so a hard link
// shows another file number than the name it was made from.
bool mayNumberEachName(int folder, const char* name) {
    const UniqueFd held(::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct statfs facts {};
    return held && ::fstatfs(held.get(), &facts) == 0 && facts.f_type == FUSE_SUPER_MAGIC;
}

bool lookAfresh(int folder, const char* name, struct stat& facts) {
    struct statx fresh {};
    if (::statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS, &fresh) != 0)
        return false;
    facts = {};
    facts.st_dev = makedev(fresh.stx_dev_major, fresh.stx_dev_minor);
    facts.st_ino = fresh.stx_ino;
    facts.st_mode = fresh.stx_mode;
    facts.st_nlink = fresh.stx_nlink;
    facts.st_uid = fresh.stx_uid;
    facts.st_gid = fresh.stx_gid;
    facts.st_size = static_cast<off_t>(fresh.stx_size);
    facts.st_mtim = {.tv_sec = fresh.stx_mtime.tv_sec, .tv_nsec = fresh.stx_mtime.tv_nsec};
    facts.st_ctim = {.tv_sec = fresh.stx_ctime.tv_sec, .tv_nsec = fresh.stx_ctime.tv_nsec};
    return true;
}

bool twoNamesOfOneFile(const struct stat& a, const struct stat& b, bool eachNameNumbered) {
    if (S_ISDIR(a.st_mode) || S_ISDIR(b.st_mode))
        return false;
    return (sameObject(a, b) && a.st_nlink >= 2) || (eachNameNumbered && sameLinkedFacts(a, b));
}

std::string retiringName(std::string_view name, std::string_view mark) {
    const std::size_t slash = name.rfind('/');
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1);
    const std::string_view leaf = slash == std::string_view::npos ? name : name.substr(slash + 1);
    // FNV-1a: the same short name for the same name, whatever its length.
    std::uint64_t hash = 14695981039346656037ull;
    const auto add = [&](std::string_view bytes) {
        for (const char byte : bytes) {
            hash ^= static_cast<unsigned char>(byte);
            hash *= 1099511628211ull;
        }
    };
    add(leaf);
    // Unmarked names keep the hash they always had.
    if (!mark.empty()) {
        add(std::string_view("/", 1));
        add(mark);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string result(folder);
    result += ".kelvarin-retiring-";
    for (int shift = 60; shift >= 0; shift -= 4)
        result += digits[(hash >> shift) & 0xf];
    return result;
}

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
    if (!look(fromFolder, from, before))
        return std::unexpected(errno);
    if (S_ISDIR(before.st_mode))
        return std::unexpected(EPERM);
    // linkat without AT_SYMLINK_FOLLOW links a symbolic link itself, never what it points to; it
    // fails with EEXIST where the new name is taken, atomically on NFS as well.
    if (retryOnInterrupt([&] { return ::linkat(fromFolder, from, toFolder, to, 0); }) != 0)
        return std::unexpected(errno);
    // Two names from here on: each way out below leaves one unless a removal itself fails.
    struct stat linked {};
    if (!look(toFolder, to, linked))
        return std::unexpected(errno);
    struct stat now {};
    const bool oldNamed = look(fromFolder, from, now);
    const int oldError = oldNamed ? 0 : errno;
    const bool eachNameNumbered = !sameObject(linked, before) && mayNumberEachName(toFolder, to);

    // What was linked is checked before anything else: the old name may have held another file by then.
    const bool meant =
        sameObject(linked, before) ||
        (eachNameNumbered && oldNamed && now.st_ino == before.st_ino && sameContentFacts(linked, before) &&
         linked.st_nlink == before.st_nlink + 1 && sameLinkedFacts(linked, now));
    // The name made goes again only while the old name still holds that file, so nothing loses its
    // last name; where even that cannot be told, it stays. Where each name has its own number, a
    // copy alike in every fact may have taken the old name: only a link count that counts both
    // names tells they are one file.
    const Proof oldNameKeepsIt = [&](const struct stat& held, const struct stat& keeper) {
        return sameObject(held, keeper) || (eachNameNumbered && sameLinkedFacts(held, keeper));
    };
    const auto dropNameMade = [&](int error) -> std::unexpected<int> {
        const Retiring dropped = retire(toFolder, to, linked, fromFolder, from, oldNameKeepsIt);
        return std::unexpected(dropped.outcome == Retired::failed && dropped.error != 0 ? dropped.error
                                                                                        : error);
    };
    if (!meant) {
        if (oldNamed)
            return dropNameMade(EBUSY);
        return std::unexpected(EBUSY);
    }
    if (!oldNamed) {
        // The old name went meanwhile: the file lives on under the new name alone.
        if (gone(oldError))
            return {};
        return std::unexpected(oldError);
    }
    const Proof secondName = [&](const struct stat& held, const struct stat& keeper) {
        return sameObject(held, keeper) || (eachNameNumbered && sameLinkedFacts(held, keeper));
    };
    if (!secondName(now, linked))
        return {}; // another file took the old name after the link; the file has the new one alone
    const Retiring retired = retire(fromFolder, from, now, toFolder, to, secondName);
    switch (retired.outcome) {
    case Retired::removed:
    case Retired::replaced:
        return {};
    case Retired::unproven:
        return dropNameMade(EBUSY);
    case Retired::failed:
        break;
    }
    return dropNameMade(retired.error);
}

} // namespace kelvarin
