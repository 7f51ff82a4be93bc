#include "Cleanup/VolumeIdentity.h"

#include "Cleanup/VolumeMark.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/MountInfo.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "FileSystemPrimitives/TrashEnvironment.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "FileSystemPrimitives/Uuid.h"
#include "StorageEngine/MountTable.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>
#include <unistd.h>

namespace kelvarin::VolumeIdentity {

struct Readings {
    std::optional<std::map<dev_t, std::string>> links;
    std::map<dev_t, std::optional<std::string>> devices;
    std::optional<std::set<std::string>> mounted;
    std::map<std::string, FolderIdentities> folders;
    std::optional<MountTable> table;
    bool marksChecked = false; // whether the mount table and namespace were polled for the marks
    std::map<dev_t, std::expected<std::string, int>> recorded; // identityToRecord's answers
};

namespace {

// Block device to file-system UUID, from the links udev keeps.
std::map<dev_t, std::string> readLinks() {
    std::map<dev_t, std::string> links;
    std::error_code error;
    std::filesystem::directory_iterator entries("/dev/disk/by-uuid", error);
    if (error)
        return links;
    for (const auto& link : entries) {
        struct stat target {};
        if (::stat(link.path().c_str(), &target) != 0 || !S_ISBLK(target.st_mode))
            continue;
        std::string name = link.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        links.emplace(target.st_rdev, std::move(name)); // the first link of a device wins
    }
    return links;
}

// The file-system UUID of a block device; none for devices without one.
std::optional<std::string> byUuid(dev_t device) {
    if (Scope::current() == nullptr) {
        const auto links = readLinks();
        const auto found = links.find(device);
        return found == links.end() ? std::nullopt : std::optional(found->second);
    }
    if (!Scope::current()->links)
        Scope::current()->links = readLinks();
    const auto found = Scope::current()->links->find(device);
    return found == Scope::current()->links->end() ? std::nullopt : std::optional(found->second);
}

// The mount table, read once per scope.
const MountTable& mountTable(std::optional<MountTable>& unscoped) {
    if (Scope::current() == nullptr)
        return unscoped.emplace(MountTable::current());
    if (!Scope::current()->table)
        Scope::current()->table = MountTable::current();
    return *Scope::current()->table;
}

std::array<std::uint32_t, 2> fileSystemID(const struct statfs& fs) {
    int fsid[2];
    static_assert(sizeof(fsid) == sizeof(fs.f_fsid));
    std::memcpy(fsid, &fs.f_fsid, sizeof(fsid));
    return {static_cast<std::uint32_t>(fsid[0]), static_cast<std::uint32_t>(fsid[1])};
}

// The form every volume without a UUID link had before: the file-system id and the device. It is
// still the identity of a local file system without one of its own (tmpfs, overlay), whose
// contents go with its mount anyway.
std::string derived(const struct statfs& fs, dev_t device) {
    std::array<std::uint8_t, 16> bytes{};
    const auto fsid = fileSystemID(fs);
    const std::uint32_t words[4] = {fsid[0], fsid[1], static_cast<std::uint32_t>(major(device)),
                                    static_cast<std::uint32_t>(minor(device))};
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<std::uint8_t>(words[i] >> (8 * (3 - b)));
    return Uuid(bytes).text();
}

// An identity named by texts that outlive a mount. Its variant bits keep it apart from the derived
// form, whose third word is a device's major number.
std::optional<std::string> named(std::string_view kind, std::string_view first, std::string_view second) {
    std::string text(kind);
    text.append(1, '\0').append(first).append(1, '\0').append(second);
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length < 16)
        return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), digest.data(), bytes.size());
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x80); // version 8: a form of our own
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Uuid(bytes).text();
}

// A file system on a server or served by a program: the kernel numbers its device anew at every
// mount, in mount order, and FUSE gives it no file-system id.
bool servedFromElsewhere(std::string_view fileSystemType) {
    return MountTable::isNetwork(fileSystemType) || MountTable::isUserSpace(fileSystemType);
}

// Of the mounts of such a device, the one an earlier version named it by: the one showing most of
// it, then the first by source and type.
const MountInfo::Mount* servingMount(const MountTable& table, dev_t device) {
    const MountInfo::Mount* chosen = nullptr;
    for (const MountInfo::Mount& mount : table.mounts) {
        if (mount.device != device || !servedFromElsewhere(mount.fileSystemType))
            continue;
        if (chosen == nullptr ||
            std::tuple(mount.root.size(), mount.root, mount.source, mount.fileSystemType) <
                std::tuple(chosen->root.size(), chosen->root, chosen->source, chosen->fileSystemType))
            chosen = &mount;
    }
    return chosen;
}

// The name an earlier version gave a served volume: its source and type. Many FUSE programs give a
// constant source, and one export is written many ways, so it tells neither two disks apart nor
// one disk from itself; it is now kept only for disks the program never looks into, and as a form
// items recorded before may carry.
std::optional<std::string> bySource(const MountInfo::Mount& mount) {
    return named("source", mount.fileSystemType, mount.source);
}

// A btrfs subvolume's id joins the file system's UUID and the subvolume; its device number is one
// the kernel hands out in the order subvolumes are first reached.
std::optional<std::string> bySubvolume(const struct statfs& fs) {
    const auto fsid = fileSystemID(fs);
    return named("btrfs", std::to_string(fsid[0]), std::to_string(fsid[1]));
}

// A file system stacked on a folder of another (an encrypted home, an overlay) reports the file
// system id of the disk below, which outlives a mount; the folder it stacks on tells two stacks on
// one disk apart. Its own device number is the kernel's anonymous one, given in mount order.
bool isStacked(const struct statfs& fs) {
    return fs.f_type == ECRYPTFS_SUPER_MAGIC || fs.f_type == OVERLAYFS_SUPER_MAGIC;
}

std::optional<std::string> byStack(const struct statfs& fs, const MountInfo::Mount* mount) {
    const auto fsid = fileSystemID(fs);
    std::string below;
    if (mount != nullptr)
        below = mount->fileSystemType + '\0' + MountTable::stackedOn(*mount);
    return named("stacked", std::to_string(fsid[0]) + ':' + std::to_string(fsid[1]), below);
}

// The program's own reader of the marks: the user's first Trash on the disk, as a move chooses it.
class TrashMarkReader final : public MarkReader {
public:
    MarkReading read(dev_t device, const std::string& home) override {
        const TrashEnvironment environment = TrashEnvironment::current();
        const auto trash = SystemTrash::firstTrash(home, environment, false);
        if (!trash)
            return {.error = trash.error().code};
        if (!*trash)
            return {MarkReading::Kind::unmarked};
        if (!isOwnTrashOn((*trash)->folder.get(), device, environment.uid))
            return {};
        const auto read = VolumeMark::read((*trash)->folder.get(), environment.uid);
        if (!read)
            return {.error = read.error().error};
        if (!*read)
            return {MarkReading::Kind::unmarked};
        return {MarkReading::Kind::mark, **read};
    }

    MarkReading make(dev_t device, const std::string& home, const Uuid& proposed) override {
        const TrashEnvironment environment = TrashEnvironment::current();
        const auto trash = SystemTrash::firstTrash(home, environment, true);
        if (!trash || !*trash)
            return {.error = trash ? 0 : trash.error().code};
        if (!isOwnTrashOn((*trash)->folder.get(), device, environment.uid))
            return {};
        const auto made = VolumeMark::readOrMake((*trash)->folder.get(), environment.uid, proposed);
        if (!made)
            return {.error = made.error().error};
        return {MarkReading::Kind::mark, *made};
    }

private:
    // A mark names the disk it lies on: a Trash on another disk (a data home elsewhere, or another
    // disk mounted at the home's place since the caller read its device) tells nothing of this one.
    static bool isOwnTrashOn(int trash, dev_t device, uid_t uid) {
        struct stat facts {};
        return ::fstat(trash, &facts) == 0 && S_ISDIR(facts.st_mode) && facts.st_dev == device &&
               facts.st_uid == uid;
    }
};

// How long a look at the home's mark may take: a server that never answers would hold every
// caller for ever, and a disk that cannot be told counts as one not connected. One that did not
// answer is not asked again for a while.
constexpr std::chrono::seconds markWait{2};
constexpr std::chrono::seconds unansweredRest{30};

// The marks known, kept while this process's mount table stays as it was: a disk stays on its
// mount, and any mount or unmount since (another disk at the home's place) forgets them all. Kept
// per process and mount namespace, since a child may unshare its mounts.
struct KnownMarks {
    using Key = std::tuple<dev_t, std::string, std::string>; // device, home, data home
    using Clock = std::chrono::steady_clock;

    // A look under way, one at a time per disk: every caller that asks meanwhile waits for it, until
    // the same moment.
    struct Look {
        Clock::time_point deadline;
        std::uint64_t changes = 0; // the mount table's change count when it started
        bool done = false;
        std::optional<Uuid> mark; // once done: the answer, when the table stayed as it was
        int error = 0;
    };
    std::mutex lock;
    std::condition_variable answered;
    pid_t process = 0;
    ino_t mountSpace = 0;
    UniqueFd table;
    std::uint64_t changes = 0;
    // Each disk's mark: read or written in its Trash, or the one it is given until its first move.
    std::map<Key, Uuid> known;
    std::map<Key, Clock::time_point> unanswered;
    // Not forgotten with a change of the table: a look that hangs is not started again beside it.
    std::map<Key, std::shared_ptr<Look>> looks;
    std::shared_ptr<MarkReader> reader = std::make_shared<TrashMarkReader>();

    // Forgets what a change of the mount table, the process or its mount namespace may have made
    // untrue; a new process forgets the looks of the one it was forked from too, whose threads it
    // does not have. Called with the lock held.
    void forgetWhatChanged() {
        struct stat space {};
        const ino_t spaceNow = ::stat("/proc/self/ns/mnt", &space) == 0 ? space.st_ino : 0;
        bool changed = process != ::getpid() || mountSpace != spaceNow || !table;
        if (!changed) {
            pollfd watched{table.get(), POLLPRI, 0};
            changed = retryOnInterrupt([&] { return ::poll(&watched, 1, 0); }) != 0;
        }
        if (!changed)
            return;
        ++changes;
        known.clear();
        unanswered.clear();
        if (process != ::getpid())
            looks.clear();
        process = ::getpid();
        mountSpace = spaceNow;
        table = MountInfo::openOwn();
        // Reading the table to its end arms the next wake.
        if (table && !MountInfo::readAgain(table.get()))
            table.reset();
    }

    // The same at most once per scope: a run that asks for many items polls once per stretch.
    void forgetWhatChangedOnce() {
        Readings* readings = Scope::current();
        if (readings != nullptr && readings->marksChecked)
            return;
        forgetWhatChanged();
        if (readings != nullptr)
            readings->marksChecked = true;
    }

    void restUnanswered(const Key& key, Clock::duration rest) {
        Clock::time_point& until = unanswered[key];
        until = std::max(until, Clock::now() + rest);
    }

    // Starts a look at `key`'s mark, writing `proposed` as it where none is there; the caller waits.
    LeavableThread start(const Key& key, const std::optional<Uuid>& proposed, std::shared_ptr<Look>& look);
    // Takes what a look read: kept only where the table stayed as it was all through the look.
    void settle(const Key& key, const std::shared_ptr<Look>& look, const MarkReading& reading, bool making);
    // Waits for `look` until its deadline, the lock held by `held`: whether it was done.
    bool wait(std::unique_lock<std::mutex>& held, const Key& key, const std::shared_ptr<Look>& look);
};

KnownMarks& knownMarks() {
    static KnownMarks marks;
    return marks;
}

LeavableThread KnownMarks::start(const Key& key, const std::optional<Uuid>& proposed,
                                 std::shared_ptr<Look>& look) {
    look = std::make_shared<Look>();
    look->deadline = Clock::now() + markWait;
    look->changes = changes;
    looks[key] = look;
    return LeavableThread("Cleanup.volumeMark", [key, proposed, look, reader = reader] {
        const auto& [device, home, dataHome] = key;
        const MarkReading reading =
            proposed ? reader->make(device, home, *proposed) : reader->read(device, home);
        KnownMarks& marks = knownMarks();
        const std::lock_guard held(marks.lock);
        marks.settle(key, look, reading, proposed.has_value());
    });
}

void KnownMarks::settle(const Key& key, const std::shared_ptr<Look>& look, const MarkReading& reading,
                        bool making) {
    forgetWhatChanged();
    if (const auto under = looks.find(key); under != looks.end() && under->second == look)
        looks.erase(under);
    // Read across a change of the table, the answer may be another disk's, or not this caller's: it
    // is dropped, and the disk, which did answer, is asked afresh by the next caller.
    if (look->changes != changes) {
        unanswered.erase(key);
    } else {
        switch (reading.kind) {
        case MarkReading::Kind::mark:
            known[key] = reading.mark;
            unanswered.erase(key);
            look->mark = reading.mark;
            break;
        case MarkReading::Kind::unmarked:
            if (!making) {
                look->mark = known[key] = Uuid::random();
                unanswered.erase(key);
                break;
            }
            [[fallthrough]];
        case MarkReading::Kind::untold:
            look->error = reading.error;
            restUnanswered(key, markWait);
            break;
        }
    }
    look->done = true;
    answered.notify_all();
}

bool KnownMarks::wait(std::unique_lock<std::mutex>& held, const Key& key, const std::shared_ptr<Look>& look) {
    if (answered.wait_until(held, look->deadline, [&] { return look->done; }))
        return true;
    // The answer is kept when it comes; until then the disk counts as not connected.
    restUnanswered(key, unansweredRest);
    return false;
}

KnownMarks::Key keyOf(dev_t device, const std::string& home) {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    return {device, home, dataHome != nullptr ? dataHome : ""};
}

// Lets the thread go once its look is over, or leaves it behind in a call that may never return.
void letGo(LeavableThread& thread, bool done) {
    if (!thread.joinable())
        return;
    if (done)
        thread.join();
    else
        thread.leave(std::chrono::steady_clock::now());
}

// The mark of a served home's disk written where it has none yet, as the one it was given: the
// disk keeps the identity its items were read under. An errno when it could not be written.
std::expected<Uuid, int> makeHomeMark(dev_t device, const std::string& home) {
    const KnownMarks::Key key = keyOf(device, home);
    KnownMarks& marks = knownMarks();
    std::unique_lock held(marks.lock);
    marks.forgetWhatChangedOnce();
    if (const auto under = marks.looks.find(key); under != marks.looks.end()) {
        const auto look = under->second;
        if (!marks.wait(held, key, look))
            return std::unexpected(ETIMEDOUT);
    }
    const auto known = marks.known.find(key);
    const Uuid proposed = known != marks.known.end() ? known->second : Uuid::random();
    std::shared_ptr<KnownMarks::Look> look;
    LeavableThread thread = marks.start(key, proposed, look);
    const bool done = marks.wait(held, key, look);
    const std::optional<Uuid> mark = look->mark;
    const int error = look->error;
    held.unlock();
    letGo(thread, done);
    if (!done)
        return std::unexpected(ETIMEDOUT);
    if (!mark)
        return std::unexpected(error);
    return *mark;
}

} // namespace

void useMarkReader(std::shared_ptr<MarkReader> reader) {
    KnownMarks& marks = knownMarks();
    const std::lock_guard held(marks.lock);
    marks.reader = reader ? std::move(reader) : std::make_shared<TrashMarkReader>();
    ++marks.changes; // what the reader before reads now is no answer
    marks.known.clear();
    marks.unanswered.clear();
    marks.looks.clear();
}

std::optional<Uuid> markOfServedHome(dev_t device, const std::string& home) {
    const KnownMarks::Key key = keyOf(device, home);
    KnownMarks& marks = knownMarks();
    std::unique_lock held(marks.lock);
    marks.forgetWhatChangedOnce();
    if (const auto known = marks.known.find(key); known != marks.known.end())
        return known->second;
    std::shared_ptr<KnownMarks::Look> look;
    LeavableThread thread;
    if (const auto under = marks.looks.find(key); under != marks.looks.end()) {
        look = under->second;
    } else {
        if (const auto asked = marks.unanswered.find(key);
            asked != marks.unanswered.end() && KnownMarks::Clock::now() < asked->second)
            return std::nullopt;
        thread = marks.start(key, std::nullopt, look);
    }
    const bool done = marks.wait(held, key, look);
    const std::optional<Uuid> mark = done ? look->mark : std::nullopt;
    held.unlock();
    letGo(thread, done);
    return mark;
}

std::optional<std::string> servedIdentity(const MountTable& table, dev_t device, std::string_view home,
                                          const std::function<std::optional<Uuid>()>& mark) {
    const MountInfo::Mount* holder = table.holderOf(home);
    if (holder != nullptr && holder->device == device) {
        const auto read = mark();
        return read ? named("mark", read->text(), {}) : std::nullopt;
    }
    const MountInfo::Mount* serving = servingMount(table, device);
    return serving != nullptr ? bySource(*serving) : std::nullopt;
}

std::optional<std::string> localIdentity(const struct statfs& facts, dev_t device,
                                         const MountInfo::Mount* mount) {
    const bool anonymous = major(device) == 0;
    if (anonymous && facts.f_type == BTRFS_SUPER_MAGIC)
        return bySubvolume(facts);
    if (anonymous && isStacked(facts))
        return byStack(facts, mount);
    return derived(facts, device);
}

namespace {

// `folder` gives a descriptor of a folder on the device; it is asked only for a device without a
// UUID link that no server or program serves, whose file system's facts are read then.
template <class Folder> std::optional<std::string> readUuid(dev_t device, const Folder& folder) {
    if (auto linked = byUuid(device))
        return linked;
    const bool anonymous = major(device) == 0;
    std::optional<MountTable> unscoped;
    const MountTable* table = anonymous ? &mountTable(unscoped) : nullptr;
    if (anonymous) {
        if (servingMount(*table, device) != nullptr) {
            const std::string home = FileSystemEnvironment::homeFolderOrRoot();
            return servedIdentity(*table, device, home, [&] { return markOfServedHome(device, home); });
        }
    }
    const int fd = folder();
    struct statfs fs {};
    if (fd < 0 || ::fstatfs(fd, &fs) != 0)
        return std::nullopt;
    return localIdentity(fs, device, anonymous ? table->firstOfDevice(device) : nullptr);
}

// A device's UUID stays what it was for the life of a scope.
template <class Folder> std::optional<std::string> uuidOf(dev_t device, const Folder& folder) {
    if (Scope::current() == nullptr)
        return readUuid(device, folder);
    if (const auto known = Scope::current()->devices.find(device); known != Scope::current()->devices.end())
        return known->second;
    auto uuid = readUuid(device, folder);
    Scope::current()->devices.emplace(device, uuid);
    return uuid;
}

// Mounts that may wait on a server or a program are left out, as if not connected: nothing on them
// is examined, so nothing on them is taken for gone either. The home's own is not: the program
// enters it all the time, and names it by its mark. The roots are looked at without a sync or an
// automount, and opened only for a kernel file system without a UUID link (tmpfs, overlay, btrfs).
std::set<std::string> readMounted() {
    std::set<std::string> result;
    std::optional<MountTable> unscoped;
    const MountTable& table = mountTable(unscoped);
    const std::string home = FileSystemEnvironment::homeFolderOrRoot();
    for (const MountInfo::Mount& mount : table.mounts) {
        if (!mount.mountPoint.starts_with('/') || table.mayWaitUnasked(mount, home))
            continue;
        struct statx facts {};
        if (::statx(AT_FDCWD, mount.mountPoint.c_str(),
                    AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, STATX_TYPE, &facts) != 0)
            continue;
        const dev_t device = makedev(facts.stx_dev_major, facts.stx_dev_minor);
        UniqueFd root;
        auto uuid = uuidOf(device, [&] {
            root = UniqueFd(::open(mount.mountPoint.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            return root.get();
        });
        if (uuid)
            result.insert(std::move(*uuid));
    }
    return result;
}

} // namespace

std::optional<std::string> uuidOfPath(std::string_view path) {
    const std::string text(path);
    const UniqueFd fd(::open(text.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0)
        return std::nullopt;
    return uuidOf(info.st_dev, [&] { return fd.get(); });
}

std::optional<std::string> uuidOfPath(std::string_view path, dev_t device) {
    if (Scope::current() != nullptr) {
        if (const auto known = Scope::current()->devices.find(device);
            known != Scope::current()->devices.end())
            return known->second;
    }
    return uuidOfPath(path);
}

std::set<std::string> mountedVolumeUUIDs() {
    if (Scope::current() == nullptr)
        return readMounted();
    if (!Scope::current()->mounted)
        Scope::current()->mounted = readMounted();
    return *Scope::current()->mounted;
}

namespace {

// The form made of the file-system id and the device: its third word is the device's major number,
// 0 for an anonymous device.
bool isDeviceForm(std::string_view recorded) {
    const auto parsed = Uuid::parse(recorded);
    return parsed && std::all_of(parsed->bytes().begin() + 8, parsed->bytes().begin() + 12,
                                 [](std::uint8_t byte) { return byte == 0; });
}

// A name of the program's own (`named`), such as one made of a served disk's source.
bool isNamedForm(std::string_view recorded) {
    const auto parsed = Uuid::parse(recorded);
    return parsed && (parsed->bytes()[6] & 0xF0) == 0x80 && (parsed->bytes()[8] & 0xC0) == 0x80;
}

} // namespace

bool mayBeEarlierForm(std::string_view recorded) {
    return isDeviceForm(recorded) || isNamedForm(recorded);
}

namespace {

// The anonymous device of the mount now holding `recordedPath`, where it is one looked into without
// asking or the home's; its root is looked at without a sync or an automount.
const MountInfo::Mount* placeOf(const MountTable& table, std::string_view recordedPath, dev_t& device) {
    const MountInfo::Mount* holder = table.holderOf(recordedPath);
    if (holder == nullptr || !holder->mountPoint.starts_with('/') ||
        table.mayWaitUnasked(*holder, FileSystemEnvironment::homeFolderOrRoot()))
        return nullptr;
    struct statx facts {};
    if (::statx(AT_FDCWD, holder->mountPoint.c_str(),
                AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, STATX_TYPE, &facts) != 0 ||
        facts.stx_dev_major != 0)
        return nullptr;
    device = makedev(facts.stx_dev_major, facts.stx_dev_minor);
    return holder;
}

// Whether the served disk numbered `device` is the one holding the home, which is named by its mark.
bool isServedHome(const MountTable& table, dev_t device) {
    const MountInfo::Mount* home = table.holderOf(FileSystemEnvironment::homeFolderOrRoot());
    return major(device) == 0 && home != nullptr && home->device == device &&
           servingMount(table, device) != nullptr;
}

} // namespace

std::expected<std::string, int> identityToRecord(dev_t device, const std::string& seen) {
    std::optional<MountTable> unscoped;
    if (major(device) != 0 || !isServedHome(mountTable(unscoped), device))
        return seen;
    Readings* readings = Scope::current();
    if (readings != nullptr) {
        if (const auto known = readings->recorded.find(device); known != readings->recorded.end())
            return known->second;
    }
    const auto made = makeHomeMark(device, FileSystemEnvironment::homeFolderOrRoot());
    std::expected<std::string, int> identity = std::unexpected(made ? 0 : made.error());
    if (made) {
        if (auto mark = named("mark", made->text(), {}))
            identity = std::move(*mark);
    }
    if (readings != nullptr)
        readings->recorded.emplace(device, identity);
    return identity;
}

std::expected<std::string, int> identityToRecordAt(std::string_view recordedPath, const std::string& seen) {
    std::optional<MountTable> unscoped;
    dev_t device = 0;
    if (placeOf(mountTable(unscoped), recordedPath, device) == nullptr)
        return seen;
    return identityToRecord(device, seen);
}

std::optional<std::string> identityInPlaceOfMark(std::string_view recorded, std::string_view recordedPath) {
    if (!isNamedForm(recorded))
        return std::nullopt;
    std::optional<MountTable> unscoped;
    const MountTable& table = mountTable(unscoped);
    dev_t device = 0;
    const MountInfo::Mount* holder = placeOf(table, recordedPath, device);
    if (holder == nullptr || !isServedHome(table, device))
        return std::nullopt;
    UniqueFd root;
    const auto now = uuidOf(device, [&] {
        root = UniqueFd(::open(holder->mountPoint.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        return root.get();
    });
    if (!now || *now == recorded)
        return std::nullopt;
    return now;
}

std::optional<std::string> adoptedIdentity(std::string_view recorded, std::string_view recordedPath) {
    std::optional<MountTable> unscoped;
    const MountTable& table = mountTable(unscoped);
    dev_t device = 0;
    const MountInfo::Mount* holder = placeOf(table, recordedPath, device);
    if (holder == nullptr)
        return std::nullopt;
    UniqueFd root;
    const auto opened = [&] {
        if (!root)
            root = UniqueFd(::open(holder->mountPoint.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        return root.get();
    };
    const auto now = uuidOf(device, opened);
    if (!now || *now == recorded)
        return std::nullopt;
    const bool served = servedFromElsewhere(holder->fileSystemType);
    // A served disk's earlier name by source and type, from any of its mounts: the same export
    // mounted at several places was named by whichever showed most of it.
    if (served && isNamedForm(recorded)) {
        for (const MountInfo::Mount& mount : table.mounts) {
            if (mount.device == device && servedFromElsewhere(mount.fileSystemType) &&
                bySource(mount) == recorded)
                return now;
        }
    }
    if (!isDeviceForm(recorded))
        return std::nullopt;
    // The form made of the file-system id and the device number: the id must be the one the disk
    // gives now, none for FUSE, whose server is not asked.
    std::array<std::uint32_t, 2> earlier{};
    if (!served || !MountTable::isUserSpace(holder->fileSystemType)) {
        struct statfs fs {};
        if (opened() < 0 || ::fstatfs(root.get(), &fs) != 0)
            return std::nullopt;
        // Any other file system's identity keeps that form.
        if (!served && fs.f_type != BTRFS_SUPER_MAGIC && !isStacked(fs))
            return std::nullopt;
        earlier = fileSystemID(fs);
    }
    const auto parsed = Uuid::parse(recorded);
    const auto word = [&](int i) {
        std::uint32_t value = 0;
        for (int b = 0; b < 4; ++b)
            value = (value << 8) | parsed->bytes()[static_cast<std::size_t>(i * 4 + b)];
        return value;
    };
    if (word(0) != earlier[0] || word(1) != earlier[1])
        return std::nullopt;
    return now;
}

FolderIdentities folderIdentities(const std::string& key, const std::function<FolderIdentities()>& read) {
    if (Scope::current() == nullptr)
        return read();
    const auto known = Scope::current()->folders.find(key);
    if (known != Scope::current()->folders.end())
        return known->second;
    return Scope::current()->folders.emplace(key, read()).first->second;
}

} // namespace kelvarin::VolumeIdentity

template class kelvarin::ThreadScope<kelvarin::VolumeIdentity::Readings>;
