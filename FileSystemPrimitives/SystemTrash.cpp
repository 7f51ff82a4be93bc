#include "FileSystemPrimitives/SystemTrash.h"

#include "FileSystemPrimitives/FolderMoveWithoutReplacing.h"
#include "FileSystemPrimitives/FolderWithoutLinks.h"
#include "FileSystemPrimitives/Log.h"
#include "FileSystemPrimitives/MountInfo.h"
#include "FileSystemPrimitives/MountWatch.h"
#include "FileSystemPrimitives/RenameWithoutReplacing.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "FileSystemPrimitives/WholeFile.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>

namespace kelvarin::SystemTrash {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view logCategory = "trash";
constexpr std::string_view infoSuffix = ".trashinfo";
// Trash names leave room for the info suffix within one file name.
constexpr std::size_t maximumTrashName = NAME_MAX - infoSuffix.size();
// Far above any trash info the mover writes: a path of PATH_MAX bytes, each written as %XX.
constexpr std::size_t maximumTrashInfo = 64 * 1024;

struct FolderIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
};

std::optional<FolderIdentity> identityOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return FolderIdentity{st.st_dev, st.st_ino};
}

std::optional<FolderIdentity> identityAt(int at, const char* name) {
    struct stat st {};
    if (::fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return FolderIdentity{st.st_dev, st.st_ino};
}

// What of a Trash is no item: the Trash folder itself, its files/ and info/, and what lies in info/.
struct TrashMachinery {
    std::optional<FolderIdentity> folder;
    std::optional<FolderIdentity> files;
    std::optional<FolderIdentity> info;
    std::optional<fs::path> infoPath; // info/ without any link
};

struct OpenedTrash {
    UniqueFd folder;
    fs::path path;
    fs::path topdir; // empty for the home Trash, whose info paths are absolute
    // Opened by the first move into or out of this Trash and kept while the Trash is held.
    UniqueFd files;
    UniqueFd info;
    std::optional<TrashMachinery> machinery; // kept once files/ and info/ both exist
    // The folders `folder`, `files` and `info` hold, once a move into the Trash asked.
    std::optional<FolderIdentity> folderHeld;
    std::optional<FolderIdentity> filesHeld;
    std::optional<FolderIdentity> infoHeld;
};

using TrashResult = std::expected<OpenedTrash, FileManagerError>;

FileManagerError noTrash(int code, const std::string& why) {
    return FileManagerError::make(FileManagerError::Kind::noTrash, code, why);
}

UniqueFd openFolderAt(int at, const char* name, int extraFlags = 0) {
    return UniqueFd(retryOnInterrupt(
        [&] { return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | extraFlags); }));
}

// Opens a folder of the Trash, making it (owner only) when it is missing.
UniqueFd openOrMakeFolderAt(int at, const char* name, bool create) {
    UniqueFd fd = openFolderAt(at, name);
    if (fd || errno != ENOENT || !create)
        return fd;
    if (::mkdirat(at, name, 0700) != 0 && errno != EEXIST)
        return fd;
    return openFolderAt(at, name);
}

// A Trash folder, or its files/ or info/, that someone else owns or may write into would let
// that someone delete or swap what we put there.
bool isOwnedFolder(const struct stat& st, uid_t uid, dev_t device) {
    return S_ISDIR(st.st_mode) && st.st_uid == uid && st.st_dev == device &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool ownedFolderOn(int fd, uid_t uid, dev_t device) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && isOwnedFolder(st, uid, device);
}

// The device a path is on, or would be on once made: that of its nearest existing ancestor.
std::optional<dev_t> deviceOfNearestExisting(fs::path path) {
    for (;;) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0)
            return st.st_dev;
        if (errno != ENOENT && errno != ENOTDIR)
            return std::nullopt;
        const fs::path parent = path.parent_path();
        if (parent == path || parent.empty())
            return std::nullopt;
        path = parent;
    }
}

bool makeFolders(const fs::path& path) {
    if (path.empty())
        return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (errno != ENOENT)
        return false;
    const fs::path parent = path.parent_path();
    if (parent != path && !makeFolders(parent))
        return false;
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

std::optional<TrashResult> homeTrash(dev_t device, const TrashEnvironment& environment, bool create) {
    const fs::path path = environment.homeTrash();
    if (path.empty())
        return std::nullopt;
    const auto homeDevice = deviceOfNearestExisting(path);
    if (!homeDevice || *homeDevice != device)
        return std::nullopt;
    if (create && !makeFolders(environment.dataHome))
        return TrashResult(std::unexpected(noTrash(errno, "the data home cannot be made")));
    UniqueFd folder = openOrMakeFolderAt(AT_FDCWD, path.c_str(), create);
    if (!folder) {
        if (!create && errno == ENOENT)
            return std::nullopt;
        return TrashResult(std::unexpected(noTrash(errno, "the home Trash cannot be opened")));
    }
    if (!ownedFolderOn(folder.get(), environment.uid, device))
        return TrashResult(
            std::unexpected(noTrash(0, "the home Trash is not the user's own folder on this volume")));
    return TrashResult(OpenedTrash{std::move(folder), path, {}, {}, {}, {}, {}});
}

bool isWithin(fs::path folder, const fs::path& path) {
    if (folder.has_relative_path() && folder.filename().empty())
        folder = folder.parent_path(); // a trailing separator
    auto p = path.begin();
    for (const auto& part : folder) {
        if (p == path.end() || part != *p)
            return false;
        ++p;
    }
    return true;
}

// The deepest mount point at or above `path`, compared as text part by part: every item of a run
// asks, over every mount point. None when no mount point holds it.
const fs::path* mountPointOf(const fs::path& path, const TrashEnvironment& environment) {
    const fs::path* best = nullptr;
    for (const auto& point : environment.mountPoints) {
        if (MountInfo::isAtOrBelow(path.native(), point.native()) &&
            (best == nullptr || point.native().size() > best->native().size()))
            best = &point;
    }
    return best;
}

struct VolumeTop {
    UniqueFd folder;
    fs::path path;
};

std::expected<VolumeTop, FileManagerError> openVolumeTop(dev_t device, const fs::path& parent,
                                                         const TrashEnvironment& environment) {
    const fs::path* topdir = mountPointOf(parent, environment);
    if (!topdir)
        return std::unexpected(noTrash(0, "no mount point holds the item"));
    UniqueFd top = openFolderAt(AT_FDCWD, topdir->c_str(), O_PATH);
    struct stat st {};
    if (!top || ::fstat(top.get(), &st) != 0 || st.st_dev != device)
        return std::unexpected(noTrash(0, "the item's mount point is not on its volume"));
    return VolumeTop{std::move(top), *topdir};
}

// $topdir/.Trash/$uid, used only when $topdir/.Trash is a real folder with the sticky bit and
// $uid in it is the user's own; a .Trash that fails the checks is never written into.
std::optional<OpenedTrash> sharedVolumeTrash(const VolumeTop& top, dev_t device,
                                             const TrashEnvironment& environment, bool create) {
    const std::string uid = std::to_string(environment.uid);
    UniqueFd shared = openFolderAt(top.folder.get(), ".Trash");
    if (!shared) {
        if (create && errno != ENOENT)
            logError(logCategory, "ignoring " + (top.path / ".Trash").string() + ": " +
                                      systemErrorText(errno) + " (not a real folder)");
        return std::nullopt;
    }
    struct stat sharedStat {};
    if (::fstat(shared.get(), &sharedStat) != 0 || (sharedStat.st_mode & S_ISVTX) == 0 ||
        sharedStat.st_dev != device) {
        if (create)
            logError(logCategory, "ignoring " + (top.path / ".Trash").string() + ": no sticky bit");
        return std::nullopt;
    }
    UniqueFd own = openOrMakeFolderAt(shared.get(), uid.c_str(), create);
    if (own && ownedFolderOn(own.get(), environment.uid, device))
        return OpenedTrash{std::move(own), top.path / ".Trash" / uid, top.path, {}, {}, {}, {}};
    if (create && (own || errno != ENOENT))
        logError(logCategory, "ignoring " + (top.path / ".Trash" / uid).string() + ": not the user's folder");
    return std::nullopt;
}

// $topdir/.Trash-$uid, made when missing and asked to.
std::expected<OpenedTrash, FileManagerError>
privateVolumeTrash(const VolumeTop& top, dev_t device, const TrashEnvironment& environment, bool create) {
    const std::string name = ".Trash-" + std::to_string(environment.uid);
    UniqueFd own = openOrMakeFolderAt(top.folder.get(), name.c_str(), create);
    if (!own)
        return std::unexpected(noTrash(errno, "the volume's Trash cannot be opened or made"));
    if (!ownedFolderOn(own.get(), environment.uid, device))
        return std::unexpected(noTrash(0, "the volume's Trash is not the user's own folder"));
    return OpenedTrash{std::move(own), top.path / name, top.path, {}, {}, {}, {}};
}

// $topdir/.Trash/$uid when it passes its checks, else $topdir/.Trash-$uid.
TrashResult volumeTrash(dev_t device, const fs::path& parent, const TrashEnvironment& environment,
                        bool create) {
    auto top = openVolumeTop(device, parent, environment);
    if (!top)
        return std::unexpected(top.error());
    if (auto shared = sharedVolumeTrash(*top, device, environment, create))
        return std::move(*shared);
    return privateVolumeTrash(*top, device, environment, create);
}

// Every Trash of the user that holds items of this device, none made: the home Trash, then
// $topdir/.Trash/$uid, then $topdir/.Trash-$uid. Another Trash client may have put items into
// any of them, and our older items stay where they went.
std::vector<OpenedTrash> existingTrashes(dev_t device, const fs::path& realPath,
                                         const TrashEnvironment& environment) {
    std::vector<OpenedTrash> found;
    if (auto home = homeTrash(device, environment, false); home && *home)
        found.push_back(std::move(**home));
    if (auto top = openVolumeTop(device, realPath, environment)) {
        if (auto shared = sharedVolumeTrash(*top, device, environment, false))
            found.push_back(std::move(*shared));
        if (auto own = privateVolumeTrash(*top, device, environment, false))
            found.push_back(std::move(*own));
    }
    return found;
}

std::unique_ptr<char, decltype(&::free)> realPath(const fs::path& path) {
    return {::realpath(path.c_str(), nullptr), &::free};
}

// The Trash folders for the items of one device below one mount point.
struct VolumeTrashes {
    std::vector<OpenedTrash> existing;
    bool noHomeTrash = false;          // the home Trash lies on another device, or there is none
    std::optional<OpenedTrash> volume; // the volume's own Trash, once an item needed it
    bool stale = false;                // a Trash was made since `existing` was read
    bool read = false;
};

// A Trash found from its files/ folder, for items taken out of it.
struct TrashOfFiles {
    OpenedTrash trash;
    dev_t device = 0;
    std::optional<bool> eachNameNumbered; // read once through files/, for all its items
};

} // namespace

struct HeldState {
    std::optional<TrashEnvironment> environment;
    std::map<std::pair<dev_t, std::string>, VolumeTrashes> volumes;
    // By the text of the files/ folder; none: not a Trash of this user.
    std::map<std::string, std::shared_ptr<TrashOfFiles>, std::less<>> files;
    // The folders items move from or to, whatever the environment.
    std::map<std::string, std::shared_ptr<UniqueFd>> folders;

    // Folders found for one environment say nothing about another's. Compared as text, since
    // every item asks: the same paths spelt otherwise only cost a fresh look.
    void use(const TrashEnvironment& given) {
        const auto sameText = [](const fs::path& a, const fs::path& b) { return a.native() == b.native(); };
        if (environment && environment->uid == given.uid && sameText(environment->dataHome, given.dataHome) &&
            std::ranges::equal(environment->mountPoints, given.mountPoints, sameText))
            return;
        environment = given;
        volumes.clear();
        files.clear();
    }
};

namespace {

HeldState* held() {
    return HeldFolders::current();
}

// The Trash folders for an item of `device` in the folder `parent`: those held when a scope holds
// them, else read now into `unheld`.
VolumeTrashes& volumeTrashes(dev_t device, const fs::path& parent, const TrashEnvironment& environment,
                             VolumeTrashes& unheld) {
    if (held() == nullptr) {
        unheld.existing = existingTrashes(device, parent, environment);
        return unheld;
    }
    held()->use(environment);
    const fs::path* point = mountPointOf(parent, environment);
    VolumeTrashes& trashes = held()->volumes[{device, point != nullptr ? point->native() : std::string()}];
    if (!trashes.read || trashes.stale) {
        trashes = VolumeTrashes{};
        trashes.existing = existingTrashes(device, parent, environment);
        trashes.read = true;
    }
    return trashes;
}

// Items of one folder share its descriptor while a scope holds them, up to this many folders.
constexpr std::size_t heldFolderLimit = 64;

// The folder at the absolute `path`, opened without following a link anywhere on the way (the
// error in `code` when it cannot be), once per scope.
std::shared_ptr<UniqueFd> folderWithoutLinks(const std::string& path, int& code) {
    if (held() != nullptr) {
        if (const auto found = held()->folders.find(path); found != held()->folders.end())
            return found->second;
    }
    UniqueFd opened = openFolderWithoutLinks(path);
    code = opened ? 0 : errno;
    auto folder = std::make_shared<UniqueFd>(std::move(opened));
    if (*folder && held() != nullptr && held()->folders.size() < heldFolderLimit)
        held()->folders.emplace(path, folder);
    return folder;
}

// Whether `trash` is one of `trashes`, by the folder's identity.
bool isAmong(const OpenedTrash& trash, const std::vector<OpenedTrash>& trashes) {
    const auto identity = identityOf(trash.folder.get());
    return identity && std::ranges::any_of(trashes, [&](const OpenedTrash& other) {
               return identityOf(other.folder.get()) == identity;
           });
}

// Cuts a name to `limit` bytes without splitting a UTF-8 sequence.
std::string cutName(std::string_view name, std::size_t limit) {
    if (name.size() <= limit)
        return std::string(name);
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    // A name of continuation bytes only is no UTF-8 to keep whole: cut it at the limit.
    if (end == 0)
        end = limit;
    return std::string(name.substr(0, end));
}

// `trash / "files" / name` for a name without a separator, joined as text: every item asks.
std::string filesEntryText(const fs::path& trash, std::string_view name) {
    std::string text;
    text.reserve(trash.native().size() + name.size() + 7);
    text = trash.native();
    if (!text.empty() && text.back() != '/')
        text += '/';
    text += "files/";
    text += name;
    return text;
}

fs::path filesEntry(const fs::path& trash, std::string_view name) {
    return fs::path(filesEntryText(trash, name));
}

// How many numbered names a move tries before it draws numbers at random.
constexpr std::uint64_t countedTries = 16;

// "photo.jpg", "photo.2.jpg", "photo.3.jpg", ...; names without an extension get ".N" at the end.
// A name too long for its info file loses bytes from its stem, never from its extension.
std::string candidateName(std::string_view name, std::uint64_t number) {
    const std::string counter = number == 1 ? std::string() : "." + std::to_string(number);
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 ||
        name.size() - dot + counter.size() >= maximumTrashName / 2)
        dot = name.size();
    const std::string_view extension = name.substr(dot);
    const std::string stem =
        cutName(name.substr(0, dot), maximumTrashName - counter.size() - extension.size());
    return stem + counter + std::string(extension);
}

FileManagerError renameFailure(int code, int parent, const std::string& name) {
    if (code == ENOENT) {
        // The Trash folder may be the one that vanished: only a missing item is "not found".
        struct stat st {};
        if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return FileManagerError::make(FileManagerError::Kind::failed, code, systemErrorText(code));
    }
    return FileManagerError::fromErrno(code);
}

FileManagerError mountedInsideError() {
    return FileManagerError::make(FileManagerError::Kind::failed, EBUSY, mountedInside);
}

FileManagerError noMountTable() {
    return FileManagerError::make(FileManagerError::Kind::failed, 0, "The mount table could not be read.");
}

// The mounts a move is checked against: the thread's watch, else one of its own for this move.
// Before the rename the table must show no mount at or below the item; a mount made meanwhile
// raises the kernel's word, so for a file a poll right before the rename and one right after it
// keep that exact without reading the table again. A folder renamed into a folder item brings
// every mount inside it along without that word: a folder's table is read right before and right
// after its rename.
class MountGuard final {
public:
    MountGuard() : watch_(MountWatch::current()) {
        if (watch_ == nullptr)
            watch_ = &own_.emplace();
    }

    // A mount at the item or below it, as the environment lists the mounts or as the table shows
    // them now: the environment may have been read before that disk was mounted.
    std::optional<FileManagerError> refusal(const fs::path& item, const TrashEnvironment& environment) {
        for (const fs::path& point : environment.mountPoints) {
            if (MountInfo::isAtOrBelow(point.native(), item.native()))
                return mountedInsideError();
        }
        return refusal(item);
    }

    // The same against the table alone, read again only when a mount came or went since.
    std::optional<FileManagerError> refusal(const fs::path& item) {
        watch_->refresh();
        return verdict(item);
    }

    // Right before the rename: for a file, the verdict given above still holds unless a mount came
    // or went.
    std::optional<FileManagerError> stillClear(const fs::path& item, bool folder) {
        if (folder)
            watch_->readNow();
        else if (!watch_->refresh())
            return std::nullopt;
        return verdict(item);
    }

    // Right after the rename: whether a mount now lies at the item's new place (`where` answers
    // it, asked only when the table was read again) or below it.
    std::optional<FileManagerError> landedClear(bool folder, const std::function<fs::path()>& where) {
        if (folder)
            watch_->readNow();
        else if (!watch_->refresh())
            return std::nullopt;
        return verdict(where());
    }

private:
    std::optional<FileManagerError> verdict(const fs::path& item) const {
        if (watch_->table().empty())
            return noMountTable();
        if (MountInfo::firstAtOrBelow(watch_->table(), item.native()) != nullptr)
            return mountedInsideError();
        return std::nullopt;
    }

    std::optional<MountWatch> own_;
    MountWatch* watch_ = nullptr;
};

// The path of an open folder as the mount table writes paths: from this process's root, every link
// resolved. None when the kernel does not tell it.
std::optional<fs::path> openedPath(int folder) {
    const std::string link = "/proc/self/fd/" + std::to_string(folder);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target || target[0] != '/')
        return std::nullopt;
    return fs::path(std::string(target, static_cast<std::size_t>(n)));
}

struct Item {
    std::shared_ptr<UniqueFd> parent;
    fs::path path;       // absolute, as the folders on its way were opened
    fs::path parentPath; // the folder holding the item; no link lies on its way
    std::string name;
    struct stat facts {};
    struct stat parentFacts {}; // when the item was examined; st_ino 0 when unknown
};

// A folder's modification and change times, read through its descriptor (which may be O_PATH).
std::optional<struct stat> folderFacts(int folder) {
    struct stat st {};
    if (::fstat(folder, &st) != 0)
        return std::nullopt;
    return st;
}

bool sameTimes(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The program's own moves are not the user's activity: a folder an item left or came back to gets
// the access and modification times it had right before the move. Where that fails the folder
// keeps its new times.
void putTimesBack(int folder, const struct stat& before) {
    const timespec times[2] = {before.st_atim, before.st_mtim};
    setFolderTimes(folder, times);
}

bool holdsNul(const std::string& path) {
    return path.find('\0') != std::string::npos;
}

// Whether an absolute path is already in its normal form: no empty, "." or ".." part and no
// trailing separator. Every item of a run is such a path; only others are worked out part by part.
bool isPlainAbsolute(std::string_view path) {
    if (path.size() < 2 || path.front() != '/' || path.back() == '/')
        return false;
    for (std::size_t at = 1; at < path.size();) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string_view part = path.substr(at, end - at);
        if (part.empty() || part == "." || part == "..")
            return false;
        at = end + 1;
    }
    return true;
}

// The absolute form of a path given to act on, "." and ".." parts resolved by name alone: the
// folders on its way are then opened without following any link.
fs::path absoluteForm(const fs::path& given) {
    if (isPlainAbsolute(given.native()))
        return given;
    std::error_code ec;
    fs::path absolute = given.is_absolute() ? given : fs::current_path(ec) / given;
    absolute = absolute.lexically_normal();
    if (absolute.filename().empty() && absolute != absolute.root_path())
        absolute = absolute.parent_path();
    return absolute;
}

// Still the object that was examined: same device and file number, and nothing about it changed
// since (size, modification and change times, type).
bool isUnchanged(const struct stat& was, const struct stat& now) {
    return was.st_dev == now.st_dev && was.st_ino == now.st_ino && was.st_size == now.st_size &&
           was.st_mode == now.st_mode && was.st_mtim.tv_sec == now.st_mtim.tv_sec &&
           was.st_mtim.tv_nsec == now.st_mtim.tv_nsec && was.st_ctim.tv_sec == now.st_ctim.tv_sec &&
           was.st_ctim.tv_nsec == now.st_ctim.tv_nsec;
}

std::expected<Item, FileManagerError> openItem(const fs::path& given) {
    if (given.empty())
        return std::unexpected(FileManagerError::fromErrno(ENOENT));
    // A NUL would cut the path short and name another item.
    if (holdsNul(given.native()))
        return std::unexpected(FileManagerError::fromErrno(EINVAL));
    fs::path absolute = absoluteForm(given);
    std::string name = absolute.filename().string();
    if (name.empty() || name == "." || name == ".." || absolute == absolute.root_path())
        return std::unexpected(FileManagerError::fromErrno(EINVAL));

    // A folder on the way that became a link would lead to another item of the same name.
    Item item;
    item.parentPath = absolute.parent_path();
    item.path = std::move(absolute);
    item.name = std::move(name);
    int code = 0;
    item.parent = folderWithoutLinks(item.parentPath.native(), code);
    if (!*item.parent)
        return std::unexpected(FileManagerError::fromErrno(code));
    if (::fstatat(item.parent->get(), item.name.c_str(), &item.facts, AT_SYMLINK_NOFOLLOW) != 0)
        return std::unexpected(FileManagerError::fromErrno(errno));
    if (const auto parentFacts = folderFacts(item.parent->get()))
        item.parentFacts = *parentFacts;
    return item;
}

// The path of an item of the home written with the home as the user names it; any other as it is.
std::string asNamed(const fs::path& path, const TrashEnvironment& environment) {
    const std::string& home = environment.home.native();
    const std::string& named = environment.namedHome.native();
    if (home.empty() || named.empty() || home == named || home == "/" || named == "/" ||
        !MountInfo::isAtOrBelow(path.native(), home))
        return path.native();
    return named + path.native().substr(home.size());
}

// The Path= of an item at `full` moving into a Trash whose top is `topdir` (empty for the home Trash).
std::string infoPathIn(const fs::path& full, const fs::path& topdir, const TrashEnvironment& environment) {
    if (topdir.empty())
        return asNamed(full, environment);
    const fs::path relative = full.lexically_relative(topdir);
    return relative.empty() ? full.string() : relative.string();
}

std::string infoPath(const Item& item, const OpenedTrash& trash, const TrashEnvironment& environment) {
    return infoPathIn(item.path, trash.topdir, environment);
}

// The Trash's folder `name` (files or info) as held, while it is still the one of that name in its
// Trash, else opened, and made when missing; `facts` gets what that folder is now. A held folder
// renamed away or replaced since would take the item where the Trash no longer is. The name is
// looked up for every item; the held folder's identity, which its descriptor keeps, only once.
bool trashSubfolder(OpenedTrash& trash, UniqueFd& held, std::optional<FolderIdentity>& identity,
                    const char* name, struct stat& facts) {
    if (held) {
        if (!identity)
            identity = identityOf(held.get());
        if (identity && ::fstatat(trash.folder.get(), name, &facts, AT_SYMLINK_NOFOLLOW) == 0 &&
            FolderIdentity{facts.st_dev, facts.st_ino} == *identity)
            return true;
        held.reset();
        trash.machinery.reset();
    }
    held = openOrMakeFolderAt(trash.folder.get(), name, true);
    identity.reset();
    if (!held || ::fstat(held.get(), &facts) != 0)
        return false;
    identity = FolderIdentity{facts.st_dev, facts.st_ino};
    return true;
}

// The Trash folder renamed away (and perhaps made again) while it was held: the move found it out
// right before the rename, and the Trash at that path is to be found and checked again.
constexpr std::string_view trashReplaced = "the Trash folder was replaced while the item was being moved";

// Whether the held Trash folder is still the one at its path, its last part not followed: one
// renamed away would take the item where nothing looks for it. The path is looked up for every
// item; the held folder's identity, which its descriptor keeps, only once.
bool isAtItsPath(OpenedTrash& trash) {
    if (!trash.folderHeld)
        trash.folderHeld = identityOf(trash.folder.get());
    return trash.folderHeld && identityAt(AT_FDCWD, trash.path.c_str()) == trash.folderHeld;
}

// Whether the folder `name` in `from` holds the folder `to`: a rename into itself, which the kernel
// refuses with the EINVAL a file system without exclusive renames gives as well.
bool holds(int from, const std::string& name, int to) {
    const auto source = openedPath(from);
    const auto destination = openedPath(to);
    return source && destination && MountInfo::isAtOrBelow(destination->native(), (*source / name).native());
}

std::expected<fs::path, FileManagerError> moveInto(const Item& item, OpenedTrash& trash,
                                                   const TrashEnvironment& environment,
                                                   const Reserve& reserve, MountGuard& mounts) {
    const uid_t uid = environment.uid;
    // The folders may be held from an earlier item: their names, owner and rights are read again
    // for each.
    struct stat st {};
    struct stat infoFacts {};
    if (!trashSubfolder(trash, trash.files, trash.filesHeld, "files", st) ||
        !trashSubfolder(trash, trash.info, trash.infoHeld, "info", infoFacts))
        return std::unexpected(noTrash(errno, "the Trash's folders cannot be opened or made"));
    const UniqueFd& files = trash.files;
    const UniqueFd& info = trash.info;
    // Items reach the Trash by rename alone; a Trash on another device would need a copy.
    if (st.st_dev != item.facts.st_dev)
        return std::unexpected(FileManagerError::fromErrno(EXDEV));
    if (!isOwnedFolder(st, uid, item.facts.st_dev) || !isOwnedFolder(infoFacts, uid, item.facts.st_dev))
        return std::unexpected(noTrash(0, "the Trash's files or info folder is not the user's own"));
    const bool folder = S_ISDIR(item.facts.st_mode);

    // The caller learns the zone the date is written in, so it still reads the date after the
    // computer's zone changes.
    const std::time_t deleted = std::time(nullptr);
    const long zone = trashInfoZone(deleted);
    const std::string text = trashInfoText(infoPath(item, trash, environment), deleted, zone);
    // Names like "cache" recur: after a few numbered tries the numbers are drawn at random, so a
    // free name costs a few tries on average however many of that name the Trash holds.
    constexpr std::uint64_t attempts = std::uint64_t{1} << 20;
    std::optional<std::mt19937_64> random; // seeded only when the counted names are taken
    std::uniform_int_distribution<std::uint64_t> drawn(countedTries + 1, std::uint64_t{1} << 40);
    const auto number = [&](std::uint64_t attempt) {
        if (attempt <= countedTries)
            return attempt;
        if (!random)
            random.emplace(std::random_device{}());
        return drawn(*random);
    };
    for (std::uint64_t attempt = 1; attempt <= attempts; ++attempt) {
        const std::string name = candidateName(item.name, number(attempt));
        const std::string infoName = name + std::string(infoSuffix);
        // A name an item holds already, with or without its info, is passed over before the
        // caller records it: each record costs the caller a commit. A name taken later, or one
        // only an info holds, fails the exclusive open or the rename below.
        struct stat taken {};
        if (::fstatat(files.get(), name.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        // The place is known to the caller's record before its info exists, so an info left by a
        // stop before the rename is found again.
        fs::path place = filesEntry(trash.path, name);
        if (reserve && !reserve(place, zone))
            return std::unexpected(FileManagerError::make(FileManagerError::Kind::failed, 0,
                                                          "its place in the Trash could not be recorded"));
        UniqueFd infoFile(retryOnInterrupt([&] {
            return ::openat(info.get(), infoName.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        }));
        if (!infoFile) {
            if (errno == EEXIST)
                continue;
            return std::unexpected(FileManagerError::fromErrno(errno));
        }
        const auto forgetInfo = [&] { ::unlinkat(info.get(), infoName.c_str(), 0); };
        if (!WholeFile::writeAll(infoFile.get(), text)) {
            const int code = errno;
            forgetInfo();
            return std::unexpected(FileManagerError::fromErrno(code));
        }
        infoFile.reset();
        // The item is checked again right before the rename, through the held folder: whatever
        // took its name, reused its file number or changed since it was examined is not what the
        // caller asked to trash.
        struct stat now {};
        if (::fstatat(item.parent->get(), item.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
            const int code = errno;
            forgetInfo();
            return std::unexpected(FileManagerError::fromErrno(code));
        }
        if (!isUnchanged(item.facts, now)) {
            forgetInfo();
            return std::unexpected(FileManagerError::make(FileManagerError::Kind::failed, 0,
                                                          "the item changed before it could be moved"));
        }
        if (auto refused = mounts.stillClear(item.path, folder)) {
            forgetInfo();
            return std::unexpected(std::move(*refused));
        }
        if (!isAtItsPath(trash)) {
            forgetInfo();
            return std::unexpected(noTrash(0, std::string(trashReplaced)));
        }
        // The folder's times are put back only when nobody changed it since the item was examined.
        const auto parentBefore = folderFacts(item.parent->get());
        const bool keepTimes =
            parentBefore && item.parentFacts.st_ino != 0 && sameTimes(item.parentFacts, *parentBefore);
        // Never a plain rename, which could replace an item already in the Trash.
        const auto renamed =
            moveWithoutReplacing(item.parent->get(), item.name.c_str(), files.get(), name.c_str());
        if (renamed) {
            // A disk mounted inside the item while it moved went along: it goes back, so emptying
            // the Trash never reaches that disk's files.
            auto refused = mounts.landedClear(folder, [&] {
                const auto files = openedPath(trash.files.get());
                return (files ? *files : trash.path / "files") / name;
            });
            if (refused) {
                if (const auto back = moveWithoutReplacing(files.get(), name.c_str(), item.parent->get(),
                                                           item.name.c_str());
                    !back) {
                    logError(logCategory,
                             "cannot move " + place.string() +
                                 " back, a disk is mounted inside: " + systemErrorText(back.error()));
                    // It lies in the Trash with its info, where its record can still put it back.
                    refused =
                        FileManagerError::make(FileManagerError::Kind::failed, EBUSY, mountedInsideInTrash);
                } else {
                    forgetInfo();
                }
            }
            if (keepTimes)
                putTimesBack(item.parent->get(), *parentBefore);
            if (refused)
                return std::unexpected(std::move(*refused));
            return place;
        }
        const int code = renamed.error();
        forgetInfo();
        if (code == EEXIST)
            continue;
        if (code == EINVAL && folder && !holds(item.parent->get(), item.name, files.get()))
            return std::unexpected(
                FileManagerError::make(FileManagerError::Kind::failed, EINVAL, folderNeedsExclusiveRename));
        return std::unexpected(renameFailure(code, item.parent->get(), item.name));
    }
    return std::unexpected(FileManagerError::fromErrno(EEXIST));
}

// The Trash's own folders, read once both files/ and info/ exist: renames keep a folder's identity.
TrashMachinery machineryOf(OpenedTrash& trash) {
    if (trash.machinery)
        return *trash.machinery;
    TrashMachinery found{identityOf(trash.folder.get()), identityAt(trash.folder.get(), "files"),
                         identityAt(trash.folder.get(), "info"), std::nullopt};
    if (const auto info = realPath(trash.path / "info"))
        found.infoPath = fs::path(info.get());
    if (found.files && found.info && found.infoPath)
        trash.machinery = found;
    return found;
}

// A Trash's own folders, and whatever lies in info/, are not items: moving them would cost every
// other item in that Trash its trash info.
bool isTrashMachinery(const Item& item, std::vector<OpenedTrash>& trashes) {
    const FolderIdentity itself{item.facts.st_dev, item.facts.st_ino};
    for (auto& trash : trashes) {
        const TrashMachinery machinery = machineryOf(trash);
        if (machinery.folder == itself || machinery.files == itself || machinery.info == itself)
            return true;
        if (machinery.infoPath && isWithin(*machinery.infoPath, item.parentPath))
            return true;
    }
    return false;
}

// The path without trailing separators, so that "files/dir/" names "dir".
fs::path withoutTrailingSeparator(const fs::path& path) {
    std::string text = path.native();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

struct Parent {
    std::shared_ptr<UniqueFd> folder;
    std::string name;
};

// Opens the folder that holds `path` without following a link anywhere on the way (ELOOP), or
// takes it as held, and the item's name in it.
std::expected<Parent, int> openParent(const std::string& given) {
    const fs::path path = withoutTrailingSeparator(given);
    const std::string name = path.filename().string();
    if (name.empty() || name == "." || name == "..")
        return std::unexpected(EINVAL);
    int code = 0;
    auto folder = folderWithoutLinks(absoluteForm(path).parent_path().string(), code);
    if (!*folder)
        return std::unexpected(code);
    return Parent{std::move(folder), name};
}

} // namespace

std::string encodeTrashInfoPath(std::string_view path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (unreserved) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    return out;
}

namespace {

std::string trashInfoTextOf(std::string_view path, const struct tm& date) {
    char written[32];
    std::strftime(written, sizeof written, "%Y-%m-%dT%H:%M:%S", &date);
    return "[Trash Info]\nPath=" + encodeTrashInfoPath(path) + "\nDeletionDate=" + written + "\n";
}

// The date of a trash info as trashInfoText writes it for `path`, its fields read into `fields`;
// false for any other text.
bool readTrashInfoDate(std::string_view text, std::string_view path, struct tm& fields) {
    const std::string head = "[Trash Info]\nPath=" + encodeTrashInfoPath(path) + "\nDeletionDate=";
    // The date as trashInfoText writes it: digits where the zeros are, the rest as shown.
    constexpr std::string_view shape = "0000-00-00T00:00:00\n";
    if (!text.starts_with(head) || text.size() != head.size() + shape.size())
        return false;
    const std::string_view date = text.substr(head.size());
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = date[i] >= '0' && date[i] <= '9';
        if (shape[i] == '0' ? !digit : date[i] != shape[i])
            return false;
    }
    const auto number = [date](std::size_t at, std::size_t count) {
        int value = 0;
        for (std::size_t i = at; i < at + count; ++i)
            value = value * 10 + (date[i] - '0');
        return value;
    };
    fields = {};
    fields.tm_year = number(0, 4) - 1900;
    fields.tm_mon = number(5, 2) - 1;
    fields.tm_mday = number(8, 2);
    fields.tm_hour = number(11, 2);
    fields.tm_min = number(14, 2);
    fields.tm_sec = number(17, 2);
    return true;
}

} // namespace

std::string trashInfoText(std::string_view path, std::time_t deletionTime) {
    struct tm local {};
    ::localtime_r(&deletionTime, &local);
    return trashInfoTextOf(path, local);
}

std::string trashInfoText(std::string_view path, std::time_t deletionTime, long zone) {
    const std::time_t shifted = deletionTime + zone;
    struct tm date {};
    ::gmtime_r(&shifted, &date);
    return trashInfoTextOf(path, date);
}

long trashInfoZone(std::time_t moment) {
    struct tm local {};
    ::localtime_r(&moment, &local);
    return local.tm_gmtoff;
}

std::vector<std::time_t> trashInfoTimes(std::string_view text, std::string_view path) {
    struct tm local {};
    if (!readTrashInfoDate(text, path, local))
        return {};
    // A local time names two moments in the hour a clock change repeats, and none in the hour it
    // skips: each guess counts only when it is written back to this very text.
    std::vector<std::time_t> times;
    for (const int daylight : {0, 1}) {
        struct tm guess = local;
        guess.tm_isdst = daylight;
        const std::time_t moment = std::mktime(&guess);
        if (moment != static_cast<std::time_t>(-1) && trashInfoText(path, moment) == text &&
            std::ranges::find(times, moment) == times.end())
            times.push_back(moment);
    }
    return times;
}

std::optional<std::time_t> trashInfoTime(std::string_view text, std::string_view path, long zone) {
    // No zone lies a day or more from UTC: a wider one is not one a date was written in.
    constexpr long widestZone = 24 * 60 * 60;
    struct tm date {};
    if (zone <= -widestZone || zone >= widestZone || !readTrashInfoDate(text, path, date))
        return std::nullopt;
    // Written back to this very text only where every field was in its range.
    const std::time_t moment = ::timegm(&date) - zone;
    if (trashInfoText(path, moment, zone) != text)
        return std::nullopt;
    return moment;
}

std::expected<fs::path, FileManagerError> moveToTrash(const fs::path& item) {
    return moveToTrash(item, TrashEnvironment::current());
}

std::expected<fs::path, FileManagerError> moveToTrash(const fs::path& given,
                                                      const TrashEnvironment& environment) {
    return moveToTrash(given, environment, ItemCheck());
}

std::expected<fs::path, FileManagerError>
moveToTrash(const fs::path& given, const TrashEnvironment& environment, const ItemCheck& isChecked) {
    return moveToTrash(given, environment, isChecked, Reserve());
}

namespace {

// The first numbered name for `name` in the Trash at `trashPath` that is neither in its files/ nor
// its info/ (held as `files` and `info`, either -1 when it is not made yet) nor among `taken`.
std::optional<fs::path> firstFreePlace(const fs::path& trashPath, int files, int info,
                                       const std::string& name, const std::set<std::string>& taken) {
    const auto present = [](int folder, const std::string& entry) {
        struct stat st {};
        return folder >= 0 && ::fstatat(folder, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    };
    for (std::uint64_t number = 1; number <= countedTries; ++number) {
        const std::string candidate = candidateName(name, number);
        std::string place = filesEntryText(trashPath, candidate);
        if (taken.contains(place) || present(files, candidate) ||
            present(info, candidate + std::string(infoSuffix)))
            continue;
        return fs::path(std::move(place));
    }
    return std::nullopt;
}

} // namespace

std::optional<fs::path> freePlace(const fs::path& given, const TrashEnvironment& environment,
                                  const std::set<std::string>& taken) {
    // Only a guess, which the move checks name by name: the item's folder is not held here, so
    // the move still opens it afresh after its re-check.
    if (given.empty() || holdsNul(given.native()))
        return std::nullopt;
    const fs::path absolute = absoluteForm(given);
    const std::string name = absolute.filename().string();
    struct stat facts {};
    if (name.empty() || name == "." || name == ".." || ::lstat(absolute.c_str(), &facts) != 0)
        return std::nullopt;
    VolumeTrashes unheld;
    VolumeTrashes& trashes = volumeTrashes(facts.st_dev, absolute.parent_path(), environment, unheld);
    // The Trash the move takes first. A home Trash it would make is guessed too, so the items of a
    // first clean go with their places; a volume's Trash still to be made is not.
    OpenedTrash* trash = nullptr;
    if (!trashes.existing.empty() && trashes.existing.front().topdir.empty())
        trash = &trashes.existing.front();
    else if (trashes.volume)
        trash = &*trashes.volume;
    if (trash == nullptr) {
        const fs::path home = environment.homeTrash();
        const auto homeDevice = home.empty() ? std::nullopt : deviceOfNearestExisting(home);
        if (trashes.noHomeTrash || homeDevice != facts.st_dev)
            return std::nullopt;
        return firstFreePlace(home, -1, -1, name, taken);
    }
    // A Trash without its files/ or info/ yet gets them at the move, empty.
    if (!trash->files)
        trash->files = openFolderAt(trash->folder.get(), "files");
    if (!trash->files && errno != ENOENT)
        return std::nullopt;
    if (!trash->info)
        trash->info = openFolderAt(trash->folder.get(), "info");
    if (!trash->info && errno != ENOENT)
        return std::nullopt;
    return firstFreePlace(trash->path, trash->files.get(), trash->info.get(), name, taken);
}

namespace {

// The item's move into the first Trash of its volume that takes it, as held or as found now.
std::expected<fs::path, FileManagerError> moveIntoTrashOfVolume(const Item& item,
                                                                const TrashEnvironment& environment,
                                                                const Reserve& reserve, MountGuard& mounts) {
    const dev_t device = item.facts.st_dev;
    VolumeTrashes unheld;
    VolumeTrashes& trashes = volumeTrashes(device, item.parentPath, environment, unheld);
    if (isTrashMachinery(item, trashes.existing))
        return std::unexpected(FileManagerError::make(FileManagerError::Kind::failed, EINVAL,
                                                      "a Trash's own folders cannot be moved to the Trash"));

    // The same file system mounted twice still refuses renames between the mounts; the volume's
    // own Trash may take the item then.
    const auto done = [](const std::expected<fs::path, FileManagerError>& moved) {
        return moved || moved.error().kind != FileManagerError::Kind::otherVolume;
    };
    // A Trash no longer at its path drops every Trash held for this volume: the next look reads
    // them all again through their checks.
    const auto into = [&](OpenedTrash& trash) {
        auto moved = moveInto(item, trash, environment, reserve, mounts);
        if (!moved && moved.error().message == trashReplaced)
            trashes.stale = true;
        return moved;
    };
    // The home Trash found and checked is the one to use; only a missing one is made now, and the
    // next item reads the Trash folders again.
    if (!trashes.existing.empty() && trashes.existing.front().topdir.empty()) {
        if (auto moved = into(trashes.existing.front()); done(moved))
            return moved;
    } else if (!trashes.noHomeTrash) {
        auto home = homeTrash(device, environment, true);
        trashes.noHomeTrash = !home;
        if (home && !*home)
            return std::unexpected(home->error());
        if (home) {
            trashes.stale = true;
            if (auto moved = into(**home); done(moved))
                return moved;
        }
    }
    if (!trashes.volume) {
        auto trash = volumeTrash(device, item.parentPath, environment, true);
        if (!trash)
            return std::unexpected(trash.error());
        trashes.stale = trashes.stale || !isAmong(*trash, trashes.existing);
        trashes.volume = std::move(*trash);
    }
    return into(*trashes.volume);
}

} // namespace

std::expected<fs::path, FileManagerError> moveToTrash(const fs::path& given,
                                                      const TrashEnvironment& environment,
                                                      const ItemCheck& isChecked, const Reserve& reserve) {
    auto item = openItem(given);
    if (!item)
        return std::unexpected(item.error());
    if (isChecked && !isChecked(item->facts))
        return std::unexpected(FileManagerError::make(FileManagerError::Kind::failed, 0,
                                                      "the item is not the one that was checked"));
    // Its folder was opened without following a link, so this is the path the table would show.
    MountGuard mounts;
    if (auto refused = mounts.refusal(item->path, environment))
        return std::unexpected(std::move(*refused));
    // A Trash folder replaced since it was found is found and checked again once; replaced again
    // meanwhile, the item stays where it is.
    auto moved = moveIntoTrashOfVolume(*item, environment, reserve, mounts);
    if (!moved && moved.error().message == trashReplaced)
        moved = moveIntoTrashOfVolume(*item, environment, reserve, mounts);
    return moved;
}

std::vector<CheckedTrashFolder> checkedTrashFolders(const fs::path& onVolume,
                                                    const TrashEnvironment& environment) {
    std::vector<CheckedTrashFolder> folders;
    struct stat st {};
    const auto real = realPath(onVolume);
    if (!real || ::stat(real.get(), &st) != 0)
        return folders;
    const dev_t device = st.st_dev;
    // A folder is listed when its files/ exists at all; it passes only when the Trash folder was
    // opened through the mover's checks and its files/ is the user's own as well.
    auto add = [&](CheckedTrashFolder::Kind kind, const fs::path& trash, const UniqueFd* opened) {
        const fs::path files = trash / "files";
        struct stat facts {};
        if (::lstat(files.c_str(), &facts) != 0)
            return;
        bool passes = false;
        if (opened && *opened) {
            const UniqueFd folder = openFolderAt(opened->get(), "files");
            passes = folder && ownedFolderOn(folder.get(), environment.uid, device);
        }
        folders.push_back({kind, files, passes});
    };
    if (const fs::path home = environment.homeTrash(); !home.empty()) {
        if (const auto homeDevice = deviceOfNearestExisting(home); homeDevice && *homeDevice == device) {
            auto opened = homeTrash(device, environment, false);
            add(CheckedTrashFolder::Kind::home, home, opened && *opened ? &(*opened)->folder : nullptr);
        }
    }
    if (auto top = openVolumeTop(device, real.get(), environment)) {
        const std::string uid = std::to_string(environment.uid);
        auto shared = sharedVolumeTrash(*top, device, environment, false);
        add(CheckedTrashFolder::Kind::shared, top->path / ".Trash" / uid, shared ? &shared->folder : nullptr);
        auto own = privateVolumeTrash(*top, device, environment, false);
        add(CheckedTrashFolder::Kind::own, top->path / (".Trash-" + uid), own ? &own->folder : nullptr);
    }
    return folders;
}

std::expected<std::optional<FirstTrash>, FileManagerError>
firstTrash(const fs::path& onVolume, const TrashEnvironment& environment, bool make) {
    struct stat st {};
    const auto real = realPath(onVolume);
    if (!real || ::stat(real.get(), &st) != 0)
        return std::unexpected(noTrash(errno, "the volume cannot be examined"));
    // The home Trash whenever it is on that volume, else the volume's own.
    std::optional<TrashResult> trash = homeTrash(st.st_dev, environment, make);
    const fs::path home = environment.homeTrash();
    if (!trash && (home.empty() || deviceOfNearestExisting(home) != st.st_dev))
        trash = volumeTrash(st.st_dev, real.get(), environment, make);
    if (!trash || (!make && !*trash && (*trash).error().code == ENOENT))
        return std::optional<FirstTrash>{};
    if (!*trash)
        return std::unexpected((*trash).error());
    return std::optional<FirstTrash>(FirstTrash{std::move((*trash)->folder), std::move((*trash)->path)});
}

std::vector<fs::path> trashFolders(const fs::path& onVolume, const TrashEnvironment& environment) {
    std::vector<fs::path> folders;
    for (CheckedTrashFolder& folder : checkedTrashFolders(onVolume, environment)) {
        if (folder.passes)
            folders.push_back(std::move(folder.path));
    }
    return folders;
}

std::optional<fs::path> trashFolder(const fs::path& onVolume, const TrashEnvironment& environment) {
    auto folders = trashFolders(onVolume, environment);
    if (folders.empty())
        return std::nullopt;
    return std::move(folders.front());
}

namespace {

struct TrashEntry {
    std::shared_ptr<TrashOfFiles> ofFiles;
    std::string name;

    OpenedTrash& trash() const { return ofFiles->trash; }
    dev_t device() const { return ofFiles->device; }
};

// The Trash of this user whose files/ folder is `files`, by the folder's identity.
std::shared_ptr<TrashOfFiles> trashOfFiles(const fs::path& files, const TrashEnvironment& environment) {
    const auto real = realPath(files);
    if (!real)
        return nullptr;
    UniqueFd folder = openFolderWithoutLinks(real.get());
    const auto identity = folder ? identityOf(folder.get()) : std::nullopt;
    if (!identity)
        return nullptr;
    for (auto& trash : existingTrashes(identity->device, real.get(), environment)) {
        if (identityAt(trash.folder.get(), "files") == identity)
            return std::make_shared<TrashOfFiles>(TrashOfFiles{std::move(trash), identity->device});
    }
    return nullptr;
}

// The Trash of this user whose files/ folder holds `item` directly. Items of one files/ folder
// share its answer while a scope holds the folders.
std::optional<TrashEntry> trashEntry(const fs::path& item, const TrashEnvironment& environment) {
    const fs::path path = withoutTrailingSeparator(item);
    const fs::path files = path.parent_path();
    std::string name = path.filename().string();
    if (name.empty() || name == "." || name == ".." || files.filename() != "files")
        return std::nullopt;
    std::shared_ptr<TrashOfFiles> trash;
    if (held() == nullptr) {
        trash = trashOfFiles(files, environment);
    } else {
        held()->use(environment);
        auto found = held()->files.find(files.native());
        if (found == held()->files.end())
            found = held()->files.emplace(files.native(), trashOfFiles(files, environment)).first;
        trash = found->second;
    }
    if (!trash)
        return std::nullopt;
    return TrashEntry{std::move(trash), std::move(name)};
}

} // namespace

bool isDirectlyInTrash(const fs::path& item, const TrashEnvironment& environment) {
    return trashEntry(item, environment).has_value();
}

namespace {

std::optional<bool> numbersEachNameOf(TrashOfFiles& held) {
    if (!held.eachNameNumbered) {
        OpenedTrash& trash = held.trash;
        if (!trash.files)
            trash.files = openFolderAt(trash.folder.get(), "files", O_PATH);
        if (!trash.files)
            return std::nullopt;
        held.eachNameNumbered = mayNumberEachName(trash.files.get(), ".");
    }
    return held.eachNameNumbered;
}

// The folder part of `path` as parent_path() spells it once trailing separators are gone, read off
// the text: every item of a batch asks, and building a path costs more than the look it saves.
std::string_view folderTextOf(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    std::size_t end = slash;
    while (end > 0 && path[end - 1] == '/')
        --end;
    return path.substr(0, end == 0 ? 1 : end);
}

// What the scope holds for the files/ folder of `trashedItem`, as trashEntry keys it (an empty one:
// no Trash of the user), or nothing when it holds nothing there yet. A disk's kind is the same
// whoever's Trash it is: no environment is asked.
const std::shared_ptr<TrashOfFiles>* heldFilesOf(std::string_view trashedItem) {
    const auto found = held()->files.find(folderTextOf(trashedItem));
    return found == held()->files.end() ? nullptr : &found->second;
}

} // namespace

std::optional<bool> heldNumbersEachName(std::string_view trashedItem, const TrashEnvironment& environment) {
    if (held() == nullptr || trashedItem.find('\0') != std::string_view::npos)
        return std::nullopt;
    if (const auto* known = heldFilesOf(trashedItem))
        return *known ? numbersEachNameOf(**known) : std::nullopt;
    const auto entry = trashEntry(fs::path(trashedItem), environment);
    return entry ? numbersEachNameOf(*entry->ofFiles) : std::nullopt;
}

std::optional<bool> heldNumbersEachName(std::string_view trashedItem) {
    if (held() == nullptr)
        return std::nullopt;
    const auto* known = heldFilesOf(trashedItem);
    return known != nullptr && *known ? numbersEachNameOf(**known) : std::nullopt;
}

namespace {

bool removeInfoOf(const TrashEntry& entry, uid_t uid) {
    OpenedTrash& trash = entry.trash();
    if (!trash.info)
        trash.info = openFolderAt(trash.folder.get(), "info", O_PATH);
    const UniqueFd& info = trash.info;
    if (!info || !ownedFolderOn(info.get(), uid, entry.device()))
        return false;
    const std::string infoName = entry.name + std::string(infoSuffix);
    struct stat st {};
    if (::fstatat(info.get(), infoName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (::unlinkat(info.get(), infoName.c_str(), 0) != 0) {
        logError(logCategory, "cannot remove " + (trash.path / "info" / infoName).string() + ": " +
                                  systemErrorText(errno));
        return false;
    }
    return true;
}

// Renames `name` in the held folder `from` to `destination`, never replacing anything there; the
// item is examined through the same descriptor it is renamed through.
std::expected<void, ExclusiveMoveError>
renameFrom(int from, const std::string& name, const std::string& destination, const ItemCheck& isChecked) {
    struct stat st {};
    if (::fstatat(from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::unexpected(ExclusiveMoveError::notFound());
        return std::unexpected(ExclusiveMoveError::failed(errno));
    }
    if (isChecked && !isChecked(st))
        return std::unexpected(ExclusiveMoveError::notFound());
    auto to = openParent(destination);
    if (!to) // a missing destination folder is not a vanished item
        return std::unexpected(ExclusiveMoveError::failed(to.error()));
    const auto before = folderFacts(to->folder->get());
    const auto renamed = moveWithoutReplacing(from, name.c_str(), to->folder->get(), to->name.c_str());
    if (renamed) {
        if (before)
            putTimesBack(to->folder->get(), *before);
        return {};
    }
    const int code = renamed.error();
    if (code == EINVAL && S_ISDIR(st.st_mode) && !holds(from, name, to->folder->get()))
        return std::unexpected(
            ExclusiveMoveError{ExclusiveMoveError::Kind::failed, EINVAL, folderNeedsExclusiveRename});
    switch (code) {
    case EEXIST:
        return std::unexpected(ExclusiveMoveError::destinationExists());
    case EXDEV:
        return std::unexpected(ExclusiveMoveError::otherVolume());
    case ENOENT: {
        struct stat now {};
        if (::fstatat(from, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 &&
            (errno == ENOENT || errno == ENOTDIR))
            return std::unexpected(ExclusiveMoveError::notFound());
        return std::unexpected(ExclusiveMoveError::failed(code));
    }
    default:
        return std::unexpected(ExclusiveMoveError::failed(code));
    }
}

// Removes `name` from the folder `files` (a Trash's, or the one the item was or went back to) while
// it and `other` in `otherFolder` are one file, not a folder (and the file numbered `inode`, when
// given and the disk keeps one number for all names of a file, that `isChecked` recognises): a
// second name goes, the file keeps the other. Both are looked at afresh right before the removal,
// never followed: a link count the kernel cached from before the other name came or went would
// show one file's two names where one of them is already the file's last.
std::expected<bool, int> dropNameIn(int files, const std::string& name, int otherFolder,
                                    const std::string& other, std::optional<ino_t> inode,
                                    const ItemCheck& isChecked) {
    struct stat trashed {
    }, kept{};
    if (!lookAfresh(files, name.c_str(), trashed) || !lookAfresh(otherFolder, other.c_str(), kept))
        return false;
    // A file system that numbers each name on its own shows two names of one file by their facts
    // and a link count that counts both; the recorded number is no longer either name's.
    const bool eachNameNumbered = trashed.st_ino != kept.st_ino && mayNumberEachName(files, name.c_str());
    if (!twoNamesOfOneFile(trashed, kept, eachNameNumbered) ||
        (inode && !eachNameNumbered && trashed.st_ino != *inode) || (isChecked && !isChecked(trashed)))
        return false;
    if (::unlinkat(files, name.c_str(), 0) != 0)
        return std::unexpected(errno);
    return true;
}

// The files/ folder of the Trash that holds `trashedItem`, opened without following a link and
// checked as the user's own, with the item's entry.
std::optional<std::pair<TrashEntry, int>> heldFiles(const fs::path& trashedItem,
                                                    const TrashEnvironment& environment) {
    auto entry = trashEntry(trashedItem, environment);
    if (!entry)
        return std::nullopt;
    if (!entry->trash().files)
        entry->trash().files = openFolderAt(entry->trash().folder.get(), "files", O_PATH);
    const int files = entry->trash().files.get();
    if (files < 0 || !ownedFolderOn(files, environment.uid, entry->device()))
        return std::nullopt;
    return std::pair<TrashEntry, int>{std::move(*entry), files};
}

// An item's entry in the Trash with its checked files/ folder, and the folder of another name of
// it, both opened without following a link: what every drop of a second name looks at.
struct TwoNames {
    TrashEntry entry;
    int files = -1;
    Parent other;
};

std::optional<TwoNames> twoNames(const fs::path& trashedItem, const fs::path& otherName,
                                 const TrashEnvironment& environment) {
    if (holdsNul(trashedItem.native()) || holdsNul(otherName.native()) || !otherName.is_absolute())
        return std::nullopt;
    auto held = heldFiles(trashedItem, environment);
    if (!held)
        return std::nullopt;
    auto other = openParent(otherName.native());
    if (!other)
        return std::nullopt;
    return TwoNames{std::move(held->first), held->second, std::move(*other)};
}

} // namespace

std::expected<bool, int> dropSecondName(const fs::path& trashedItem, const fs::path& otherName,
                                        std::uint64_t inode, const TrashEnvironment& environment) {
    const auto names = twoNames(trashedItem, otherName, environment);
    if (!names)
        return false;
    const auto& [entry, files, other] = *names;
    auto dropped = dropNameIn(files, entry.name, other.folder->get(), other.name, static_cast<ino_t>(inode),
                              ItemCheck());
    if (dropped && *dropped)
        removeInfoOf(entry, environment.uid);
    return dropped;
}

std::expected<bool, int> dropRetiredTrashName(const fs::path& trashedItem, const fs::path& otherName,
                                              std::uint64_t inode, std::string_view mark,
                                              const TrashEnvironment& environment) {
    const auto names = twoNames(trashedItem, otherName, environment);
    if (!names || mark.empty())
        return false;
    const auto& [entry, files, other] = *names;
    auto dropped = dropNameIn(files, retiringName(entry.name, mark), other.folder->get(), other.name,
                              static_cast<ino_t>(inode), ItemCheck());
    // The info goes only with the Trash name itself gone: the item is back where it went.
    struct stat st {};
    if (dropped && *dropped && ::fstatat(files, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 &&
        errno == ENOENT)
        removeInfoOf(entry, environment.uid);
    return dropped;
}

std::expected<bool, int> dropRetiredName(const fs::path& otherName, const fs::path& trashedItem,
                                         std::uint64_t inode, std::string_view mark,
                                         const TrashEnvironment& environment) {
    const auto names = twoNames(trashedItem, otherName, environment);
    if (!names || mark.empty())
        return false;
    const auto& [entry, files, other] = *names;
    return dropNameIn(other.folder->get(), retiringName(other.name, mark), files, entry.name,
                      static_cast<ino_t>(inode), ItemCheck());
}

bool removeTrashInfo(const fs::path& trashedItem, const TrashEnvironment& environment) {
    const auto entry = trashEntry(trashedItem, environment);
    return entry && removeInfoOf(*entry, environment.uid);
}

std::optional<std::string> trashInfoPathFor(const fs::path& original, const fs::path& trashedItem,
                                            const TrashEnvironment& environment) {
    if (holdsNul(original.native()) || original.empty())
        return std::nullopt;
    const auto entry = trashEntry(trashedItem, environment);
    if (!entry)
        return std::nullopt;
    return infoPathIn(absoluteForm(original), entry->trash().topdir, environment);
}

std::optional<std::string> readTrashInfo(const fs::path& trashedItem, const TrashEnvironment& environment) {
    if (holdsNul(trashedItem.native()))
        return std::nullopt;
    const auto entry = trashEntry(trashedItem, environment);
    if (!entry)
        return std::nullopt;
    OpenedTrash& trash = entry->trash();
    if (!trash.info)
        trash.info = openFolderAt(trash.folder.get(), "info", O_PATH);
    if (!trash.info || !ownedFolderOn(trash.info.get(), environment.uid, entry->device()))
        return std::nullopt;
    return WholeFile::readRegular(trash.info.get(), (entry->name + std::string(infoSuffix)).c_str(),
                                  maximumTrashInfo);
}

bool removeOrphanInfo(const fs::path& trashedItem, const TrashEnvironment& environment) {
    const auto held = heldFiles(trashedItem, environment);
    if (!held)
        return false;
    const auto& [entry, files] = *held;
    // While the info lives nobody else takes its name, so an absent item is ours for good.
    struct stat st {};
    if (::fstatat(files, entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        return false;
    return removeInfoOf(entry, environment.uid);
}

std::expected<void, ExclusiveMoveError> moveExclusively(const std::string& source,
                                                        const std::string& destination) {
    return moveExclusively(source, destination, TrashEnvironment::current());
}

std::expected<void, ExclusiveMoveError> moveExclusively(const std::string& source,
                                                        const std::string& destination,
                                                        const TrashEnvironment& environment) {
    if (holdsNul(source) || holdsNul(destination))
        return std::unexpected(ExclusiveMoveError::failed(EINVAL));
    auto from = openParent(source);
    if (!from) {
        if (from.error() == ENOENT || from.error() == ENOTDIR)
            return std::unexpected(ExclusiveMoveError::notFound());
        return std::unexpected(ExclusiveMoveError::failed(from.error()));
    }
    auto moved = renameFrom(from->folder->get(), from->name, destination, ItemCheck());
    if (moved)
        removeTrashInfo(source, environment);
    return moved;
}

std::expected<void, ExclusiveMoveError> moveOutOfTrash(const std::string& trashedItem,
                                                       const std::string& destination,
                                                       const TrashEnvironment& environment,
                                                       const ItemCheck& isChecked) {
    if (holdsNul(trashedItem) || holdsNul(destination))
        return std::unexpected(ExclusiveMoveError::failed(EINVAL));
    const auto entry = trashEntry(trashedItem, environment);
    // The item is taken from the Trash's own files/ folder, opened from the Trash without
    // following a link: a path that only looks like a Trash path moves nothing.
    if (entry && !entry->trash().files)
        entry->trash().files = openFolderAt(entry->trash().folder.get(), "files", O_PATH);
    const int files = entry ? entry->trash().files.get() : -1;
    if (files < 0 || !ownedFolderOn(files, environment.uid, entry->device()))
        return std::unexpected(ExclusiveMoveError{ExclusiveMoveError::Kind::failed, EPERM, notInTrash});
    auto moved = renameFrom(files, entry->name, destination, isChecked);
    // A put back stopped between its link and its unlink left the item under both names: the
    // destination taken by the item itself is finished, not refused.
    if (!moved && moved.error().kind == ExclusiveMoveError::Kind::destinationExists) {
        if (const auto to = openParent(destination)) {
            const auto dropped =
                dropNameIn(files, entry->name, to->folder->get(), to->name, std::nullopt, isChecked);
            if (!dropped)
                moved = std::unexpected(ExclusiveMoveError::failed(dropped.error()));
            else if (*dropped)
                moved = {};
        }
    }
    if (moved)
        removeInfoOf(*entry, environment.uid);
    return moved;
}

} // namespace kelvarin::SystemTrash

template class kelvarin::ThreadScope<kelvarin::SystemTrash::HeldState>;
