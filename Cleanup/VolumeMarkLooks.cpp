#include "Cleanup/VolumeMarkLooks.h"

#include "Cleanup/VolumeIdentityParts.h"
#include "Cleanup/VolumeMark.h"
#include "FileSystemPrimitives/MountInfo.h"
#include "FileSystemPrimitives/ProgramFolders.h"
#include "FileSystemPrimitives/SystemTrash.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "FileSystemPrimitives/TrashEnvironment.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "FileSystemPrimitives/WholeFile.h"
#include "StorageEngine/MountTable.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace kelvarin::VolumeIdentity {

namespace {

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

// The mount holding a home: a disk stays on its mount, so while the home is held by the same mount
// the disk there is the one it was. The kernel's number for the mount that is never used again
// (Linux 6.8 on) tells one from the next: the device, source, type, root and place do not, nor the
// table's own number, which the next mount at the place takes again as another disk does the
// device's. Where the kernel gives no such number the mount cannot be told, and nothing is kept.
struct HeldBy {
    std::uint64_t mountID = 0;
    std::uint64_t device = 0;
    std::string source;
    std::string fileSystemType;
    std::string root;
    std::string mountPoint;
    friend bool operator==(const HeldBy&, const HeldBy&) = default;
};

#ifndef STATX_MNT_ID_UNIQUE
#define STATX_MNT_ID_UNIQUE 0x00004000U
#endif

std::optional<HeldBy> heldBy(const std::vector<MountInfo::Mount>& mounts, const std::string& home) {
    const MountTable table{mounts};
    const MountInfo::Mount* holder = table.holderOf(home);
    if (holder == nullptr)
        return std::nullopt;
    // Its root, looked at without a sync or an automount, as the connected disks' are.
    struct statx facts {};
    if (::statx(AT_FDCWD, holder->mountPoint.c_str(),
                AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, STATX_MNT_ID_UNIQUE,
                &facts) != 0 ||
        makedev(facts.stx_dev_major, facts.stx_dev_minor) != holder->device ||
        (facts.stx_mask & STATX_MNT_ID_UNIQUE) == 0)
        return std::nullopt;
    return HeldBy{facts.stx_mnt_id,       holder->device, holder->source,
                  holder->fileSystemType, holder->root,   holder->mountPoint};
}

// The marks given to served disks not marked yet, kept in the user's runtime folder under the
// never reused number of the mount holding the home: a restart of the program while that mount
// stays names the disk as before, so the items read under that name are still its own. The session
// clears the folder at logout. Kept only in folders of the user's own that no one else may enter,
// never through a link; what is not a mark of this kind there is not taken.
namespace UnwrittenMarks {

// A mark's text is 37 bytes; anything much longer is not one.
constexpr std::size_t longestText = 64;

bool isPrivateFolder(int folder) {
    struct stat facts {};
    return ::fstat(folder, &facts) == 0 && S_ISDIR(facts.st_mode) && facts.st_uid == ::geteuid() &&
           (facts.st_mode & 07777) == 0700;
}

// The user's own folder `name` in `parent`, made where `make` and missing.
UniqueFd privateFolder(int parent, const char* name, bool make) {
    if (make && ::mkdirat(parent, name, 0700) != 0 && errno != EEXIST)
        return {};
    UniqueFd folder(retryOnInterrupt(
        [&] { return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
    if (!folder || !isPrivateFolder(folder.get()))
        return {};
    return folder;
}

// $XDG_RUNTIME_DIR/kelvarin/unwritten-marks; none where `runtime` is no absolute path.
UniqueFd marksFolder(const std::string& runtime, bool make) {
    if (!runtime.starts_with('/'))
        return {};
    UniqueFd folder = privateFolder(AT_FDCWD, runtime.c_str(), false);
    for (const std::string& name : {std::string(ProgramFolders::name), std::string("unwritten-marks")}) {
        if (!folder)
            break;
        folder = privateFolder(folder.get(), name.c_str(), make);
    }
    return folder;
}

std::optional<Uuid> readIn(int folder, const std::string& name) {
    // Non-blocking, so a FIFO at the name cannot hold the reader.
    UniqueFd fd(retryOnInterrupt(
        [&] { return ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); }));
    struct stat facts {};
    if (!fd || ::fstat(fd.get(), &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_uid != ::geteuid() ||
        (facts.st_mode & 077) != 0)
        return std::nullopt;
    const auto text = WholeFile::readToEnd(fd.get(), longestText);
    return text ? VolumeMark::parse(*text) : std::nullopt;
}

// The mark kept for the mount numbered `mount`, else a new one, kept for it where it can be.
Uuid recallOrKeep(const std::string& runtime, std::uint64_t mount) {
    const Uuid given = Uuid::random();
    const UniqueFd folder = marksFolder(runtime, true);
    if (!folder)
        return given;
    const std::string name = std::to_string(mount);
    if (const auto kept = readIn(folder.get(), name))
        return *kept;
    // Written whole under a name of its own, then linked into place: no reader sees half a mark,
    // and one kept meanwhile by another run wins.
    const std::string temporary = "." + name + "-" + Uuid::random().text();
    UniqueFd written(retryOnInterrupt([&] {
        return ::openat(folder.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0600);
    }));
    if (!written)
        return given;
    int linked = EIO;
    if (WholeFile::writeAll(written.get(), VolumeMark::text(given)))
        linked = ::linkat(folder.get(), temporary.c_str(), folder.get(), name.c_str(), 0) == 0 ? 0 : errno;
    written.reset();
    ::unlinkat(folder.get(), temporary.c_str(), 0);
    if (linked == EEXIST)
        return readIn(folder.get(), name).value_or(given);
    return given;
}

// Once the disk holds its mark, that one names it.
void forget(const std::string& runtime, std::uint64_t mount) {
    if (const UniqueFd folder = marksFolder(runtime, false))
        ::unlinkat(folder.get(), std::to_string(mount).c_str(), 0);
}

} // namespace UnwrittenMarks

// The marks known, kept while this process's mount table stays as it was: any mount or unmount
// since (another disk at the home's place) forgets those read or written in a Trash, which are read
// again. The mark a disk not marked yet is given is kept while the home's mount stays the one it
// was, whatever else comes and goes: forgotten, it would name the disk anew under the items read
// before. Kept per process and mount namespace, since a child may unshare its mounts.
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
        std::optional<HeldBy> holder; // the mount holding the home when it started
    };
    struct Known {
        Uuid mark;
        bool written = true; // false: the one the disk is given until its first move
        std::optional<HeldBy> holder;
    };
    std::mutex lock;
    std::condition_variable answered;
    pid_t process = 0;
    ino_t mountSpace = 0;
    UniqueFd table;
    std::uint64_t changes = 0;
    std::vector<MountInfo::Mount> mounts; // the table as last read
    // Each disk's mark: read or written in its Trash, or the one it is given until its first move.
    std::map<Key, Known> known;
    std::map<Key, Clock::time_point> unanswered;
    // Not forgotten with a change of the table: a look that hangs is not started again beside it.
    std::map<Key, std::shared_ptr<Look>> looks;
    // The names of the marks this process gave disks not marked yet, and of those it read or wrote
    // in a Trash: kept for the process's life, whatever the table does.
    std::set<std::string> givenNames;
    std::set<std::string> writtenNames;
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
        unanswered.clear();
        if (process != ::getpid())
            looks.clear();
        process = ::getpid();
        mountSpace = spaceNow;
        table = MountInfo::openOwn();
        // Reading the table to its end arms the next wake.
        auto read = table ? MountInfo::readAgain(table.get()) : std::nullopt;
        if (!read)
            table.reset();
        mounts = read ? std::move(*read) : std::vector<MountInfo::Mount>{};
        std::erase_if(known, [&](const auto& entry) {
            return entry.second.written || !stillHeld(entry.first, entry.second.holder);
        });
    }

    // Whether the home of `key` is held by the mount `holder` still, the one of its disk.
    bool stillHeld(const Key& key, const std::optional<HeldBy>& holder) const {
        return holder && holder->device == std::get<0>(key) && heldBy(mounts, std::get<1>(key)) == holder;
    }

    // The same at most once per scope: a run that asks for many items polls once per stretch.
    void forgetWhatChangedOnce() {
        Readings* readings = Parts::scopeReadings();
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
    // `given` names a disk read as not marked.
    void settle(const Key& key, const std::shared_ptr<Look>& look, const MarkReading& reading, bool making,
                const Uuid& given);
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
    look->holder = heldBy(mounts, std::get<1>(key));
    looks[key] = look;
    // Read here, not in the look, which may outlive the caller's environment.
    std::string runtime = ProgramFolders::baseFolder(ProgramFolders::Base::runtime);
    return LeavableThread(
        "Cleanup.volumeMark", [key, proposed, look, reader = reader, runtime = std::move(runtime)] {
            const auto& [device, home, dataHome] = key;
            const MarkReading reading =
                proposed ? reader->make(device, home, *proposed) : reader->read(device, home);
            // Where the mount holding the home can be told from the next, the disk's name outlives the
            // program while that mount stays; the lock is not held meanwhile.
            Uuid given;
            const bool told = look->holder && look->holder->device == device;
            if (reading.kind == MarkReading::Kind::unmarked && !proposed)
                given = told ? UnwrittenMarks::recallOrKeep(runtime, look->holder->mountID) : Uuid::random();
            else if (reading.kind == MarkReading::Kind::mark && proposed && told)
                UnwrittenMarks::forget(runtime, look->holder->mountID);
            KnownMarks& marks = knownMarks();
            const std::lock_guard held(marks.lock);
            marks.settle(key, look, reading, proposed.has_value(), given);
        });
}

void KnownMarks::settle(const Key& key, const std::shared_ptr<Look>& look, const MarkReading& reading,
                        bool making, const Uuid& given) {
    forgetWhatChanged();
    if (const auto under = looks.find(key); under != looks.end() && under->second == look)
        looks.erase(under);
    // Read across a change of the table that moved the home to another mount, the answer may be
    // another disk's, or not this caller's: it is dropped, and the disk, which did answer, is asked
    // afresh by the next caller. A mount elsewhere leaves it the home's disk's.
    if (look->changes != changes && !stillHeld(key, look->holder)) {
        unanswered.erase(key);
    } else {
        switch (reading.kind) {
        case MarkReading::Kind::mark:
            if (auto name = Parts::named("mark", reading.mark.text(), {}))
                writtenNames.insert(std::move(*name));
            known[key] = {reading.mark, true, look->holder};
            unanswered.erase(key);
            look->mark = reading.mark;
            break;
        case MarkReading::Kind::unmarked:
            if (!making) {
                if (auto name = Parts::named("mark", given.text(), {}))
                    givenNames.insert(std::move(*name));
                known[key] = {given, false, look->holder};
                look->mark = given;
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

} // namespace

std::expected<Uuid, int> Parts::makeHomeMark(dev_t device, const std::string& home) {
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
    const Uuid proposed = known != marks.known.end() ? known->second.mark : Uuid::random();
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

void useMarkReader(std::shared_ptr<MarkReader> reader) {
    KnownMarks& marks = knownMarks();
    const std::lock_guard held(marks.lock);
    marks.reader = reader ? std::move(reader) : std::make_shared<TrashMarkReader>();
    ++marks.changes; // what the reader before reads now is no answer
    marks.known.clear();
    marks.unanswered.clear();
    marks.looks.clear();
    marks.givenNames.clear();
    marks.writtenNames.clear();
}

std::optional<Uuid> markOfServedHome(dev_t device, const std::string& home) {
    const KnownMarks::Key key = keyOf(device, home);
    KnownMarks& marks = knownMarks();
    std::unique_lock held(marks.lock);
    marks.forgetWhatChangedOnce();
    if (const auto known = marks.known.find(key); known != marks.known.end())
        return known->second.mark;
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

MarkNameFacts factsOfMarkName(std::string_view identity) {
    KnownMarks& marks = knownMarks();
    const std::lock_guard held(marks.lock);
    const std::string name(identity);
    return {marks.givenNames.contains(name), marks.writtenNames.contains(name)};
}

} // namespace kelvarin::VolumeIdentity
