#include "FileSystemPrimitives/InotifyHub.h"

#include "FileSystemPrimitives/EventHistory.h"
#include "FileSystemPrimitives/Log.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "FileSystemPrimitives/WholeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace kelvarin {

namespace {

// A number read from a one-number file of /proc/sys; none when it cannot be read.
std::optional<std::uint64_t> readNumber(const char* path) {
    const auto text = WholeFile::readRegular(AT_FDCWD, path, 4096);
    return text ? InotifyHub::limitIn(*text) : std::nullopt;
}

// Batches in which watches are taken off: the lock is let go between them.
constexpr std::size_t removalBatch = 512;

constexpr std::uint32_t watchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM |
                                    IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

const EventFlags kernelLoss = EventFlags{EventFlags::mustScanSubDirs, EventFlags::kernelDropped};

std::string absolutePath(const std::string& mount, const std::string& path) {
    if (path.empty())
        return mount;
    if (mount == "/")
        return "/" + path;
    return mount + "/" + path;
}

bool isWatchExhaustion(int error) {
    return error == ENOSPC || error == ENOMEM || error == EMFILE || error == ENFILE;
}

// Flags for looking at an entry without waiting on the file system mounted there: the kernel
// answers from what it holds, where a network or FUSE mount would ask its server, which may never
// answer.
constexpr int entryLookFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;

// Opens the folder `name` of the open folder `parent` only when it lies on the same mount: a mount
// point (another file system, or a bind mount of this one) fails with EXDEV before anything of the
// file system mounted there is asked, so a mount whose server no longer answers never holds the
// walk. The scan does not enter such a folder either.
int openSubfolder(int parent, const char* name) {
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    open_how how{};
    how.flags = flags;
    how.resolve = RESOLVE_NO_XDEV;
    const long opened =
        retryOnInterrupt([&] { return ::syscall(SYS_openat2, parent, name, &how, sizeof how); });
    if (opened >= 0 || errno != ENOSYS)
        return static_cast<int>(opened);
    // Without openat2, the entry's own facts tell a mount point (its mount-root mark, or another
    // device) before it is opened.
    struct statx entry {};
    struct stat folder {};
    if (::statx(parent, name, entryLookFlags, STATX_TYPE, &entry) != 0 || ::fstat(parent, &folder) != 0)
        return -1;
    if ((entry.stx_attributes_mask & entry.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0 ||
        makedev(entry.stx_dev_major, entry.stx_dev_minor) != folder.st_dev) {
        errno = EXDEV;
        return -1;
    }
    return retryOnInterrupt([&] { return ::openat(parent, name, flags); });
}

// Opens a folder of the device one component at a time from its mount point, so a symbolic link
// anywhere on the way is never followed (ELOOP or ENOTDIR instead) and no other mount is entered
// (EXDEV).
UniqueFd openFolderBelow(const std::string& mount, const std::string& path) {
    UniqueFd fd(retryOnInterrupt(
        [&] { return ::open(mount.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
    std::string_view rest(path);
    while (fd && !rest.empty()) {
        const auto slash = rest.find('/');
        const std::string component(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (component.empty())
            continue;
        if (component == "." || component == "..") {
            errno = EINVAL;
            return UniqueFd();
        }
        fd = UniqueFd(openSubfolder(fd.get(), component.c_str()));
    }
    return fd;
}

// The names of the subfolders of an open folder; `fd` stays open.
std::vector<std::string> subfolderNames(int fd) {
    std::vector<std::string> names;
    const FolderStream listing = openFolderStream(
        UniqueFd(retryOnInterrupt([&] { return ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); })));
    if (!listing)
        return names;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct statx info {};
            isFolder =
                ::statx(fd, entry->d_name, entryLookFlags, STATX_TYPE, &info) == 0 && S_ISDIR(info.stx_mode);
        }
        if (isFolder)
            names.emplace_back(name);
    }
    return names;
}

} // namespace

std::optional<std::uint64_t> InotifyHub::limitIn(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t\n");
    if (start == std::string_view::npos)
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (error != std::errc() ||
        (end != text.data() + text.size() && *end != '\n' && *end != ' ' && *end != '\t'))
        return std::nullopt;
    return value;
}

std::uint64_t InotifyHub::watchesIn(std::string_view fdinfo) {
    std::uint64_t count = 0;
    for (std::size_t start = 0; start < fdinfo.size();) {
        const std::size_t end = std::min(fdinfo.find('\n', start), fdinfo.size());
        if (fdinfo.substr(start, end - start).starts_with("inotify wd:"))
            ++count;
        start = end + 1;
    }
    return count;
}

std::optional<InotifyHub::WatchUsage> InotifyHub::systemUsage() {
    std::optional<std::uint64_t> limit = readNumber("/proc/sys/fs/inotify/max_user_watches");
    if (const auto inNamespace = readNumber("/proc/sys/user/max_inotify_watches"))
        limit = limit ? std::min(*limit, *inNamespace) : *inNamespace;
    if (!limit)
        return std::nullopt;
    WatchUsage usage{*limit, 0};
    const uid_t user = ::geteuid();
    const pid_t self = ::getpid();
    const FolderStream processes = openFolderStream(
        UniqueFd(retryOnInterrupt([] { return ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC); })));
    if (!processes)
        return usage;
    while (const dirent* process = ::readdir(processes.get())) {
        char* end = nullptr;
        const long pid = std::strtol(process->d_name, &end, 10);
        if (end == process->d_name || *end != '\0' || pid == self)
            continue;
        const std::string base = std::string("/proc/") + process->d_name;
        struct stat owner {};
        if (::stat(base.c_str(), &owner) != 0 || owner.st_uid != user)
            continue;
        const FolderStream fds = openFolderStream(UniqueFd(retryOnInterrupt(
            [&] { return ::open((base + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); })));
        if (!fds)
            continue;
        while (const dirent* fd = ::readdir(fds.get())) {
            if (fd->d_name[0] == '.')
                continue;
            char target[64];
            const std::string link = base + "/fd/" + fd->d_name;
            const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
            if (length <= 0)
                continue;
            target[length] = '\0';
            if (std::strcmp(target, "anon_inode:inotify") == 0)
                if (const auto fdinfo = WholeFile::read(AT_FDCWD, (base + "/fdinfo/" + fd->d_name).c_str()))
                    usage.usedByOthers += watchesIn(*fdinfo);
        }
    }
    return usage;
}

InotifyHub::InotifyHub(EventJournal& journal, UsageReader usage)
    : journal_(journal), usage_(std::move(usage)) {}

InotifyHub::~InotifyHub() {
    if (thread_.joinable()) {
        thread_.request_stop();
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof one);
        thread_.join();
    }
}

InotifyHub& InotifyHub::shared() {
    static InotifyHub hub(EventJournal::shared());
    return hub;
}

bool InotifyHub::ensureStartedLocked() {
    if (inotify_)
        return true;
    UniqueFd inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!inotify) {
        logError("events", std::string("inotify could not be started: ") + std::strerror(errno));
        return false;
    }
    if (!wake_) {
        UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!wake)
            return false;
        wake_ = std::move(wake);
    }
    inotify_ = std::move(inotify);
    if (!thread_.joinable()) {
        thread_ = startThread("FileSystemPrimitives.inotify", [this](std::stop_token stop) { run(stop); });
    } else {
        // The reader polls the instance it saw last: tell it about this one.
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof one);
    }
    return true;
}

void InotifyHub::run(std::stop_token stop) {
    readerThread_ = static_cast<pid_t>(::syscall(SYS_gettid));
    while (!stop.stop_requested()) {
        int inotify = -1;
        std::vector<UniqueFd> retired;
        {
            std::lock_guard lock(mutex_);
            retired.swap(retired_);
            inotify = inotify_.get();
        }
        // Closing an instance drops its watches in the kernel: done here, without the lock.
        retired.clear();
        pollfd fds[2] = {{inotify, POLLIN, 0}, {wake_.get(), POLLIN, 0}};
        const int ready = retryOnInterrupt([&] { return ::poll(fds, 2, -1); });
        if (ready < 0) {
            logError("events", std::string("waiting for inotify failed: ") + std::strerror(errno));
            return;
        }
        if (stop.stop_requested())
            return;
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto got = ::read(wake_.get(), &count, sizeof count);
        }
        if (fds[0].revents & POLLIN) {
            Lock lock(mutex_);
            readAll(lock);
        }
    }
}

void InotifyHub::drain() {
    Lock lock(mutex_);
    if (inotify_)
        readAll(lock);
    // Folders another thread is arming right now were made before this call: wait for their events.
    if (activeRounds_.empty())
        return;
    const std::uint64_t latest = *activeRounds_.rbegin();
    roundDone_.wait(lock, [&] { return activeRounds_.empty() || *activeRounds_.begin() > latest; });
}

std::size_t InotifyHub::watchCount() const {
    std::lock_guard lock(mutex_);
    return watches_.size();
}

std::optional<std::size_t> InotifyHub::watchBudget() const {
    std::lock_guard lock(mutex_);
    return budget_;
}

InotifyHub::Statistics InotifyHub::statistics() const {
    std::lock_guard lock(mutex_);
    Statistics statistics = statistics_;
    statistics.readerThread = readerThread_.load();
    return statistics;
}

bool InotifyHub::intact(std::uint64_t key) const {
    std::lock_guard lock(mutex_);
    const auto at = subs_.find(key);
    return at != subs_.end() && !at->second.arming && !at->second.blind && !at->second.lost;
}

void InotifyHub::readAll(Lock& lock) {
    Outputs out;
    std::vector<Fresh> fresh;
    readQueueLocked(out, fresh);
    deliverLocked(out);
    unwatch(lock, out, fresh);
    // Folders that appeared are armed with the lock released; their own new folders come back
    // through the queue.
    while (!fresh.empty()) {
        const std::uint64_t generation = generation_;
        const std::uint64_t round = ++rounds_;
        activeRounds_.insert(round);
        std::vector<Fresh> batch = std::exchange(fresh, {});
        std::vector<std::pair<Fresh, Armed>> results;
        lock.unlock();
        for (auto& folder : batch) {
            Armed armed = arm(lock, folder.device, folder.mount, folder.path, true);
            results.emplace_back(std::move(folder), std::move(armed));
        }
        lock.lock();
        activeRounds_.erase(round);
        roundDone_.notify_all();
        if (generation != generation_)
            break; // the queue overflowed meanwhile: every region already reported its loss
        for (const auto& [folder, armed] : results) {
            // Whatever was made inside the new folder before its watch existed is found by listing them.
            for (const auto& added : armed.added)
                emitLocked(folder.device, added, EventFlags{}, out);
            if (armed.complete)
                continue;
            for (auto& [key, sub] : subs_) {
                if (sub.device != folder.device || !pathLiesWithin(folder.path, sub.root))
                    continue;
                reportBlindLocked(sub, key, absolutePath(sub.mount, folder.path), out);
                std::erase_if(sub.whole,
                              [&](const Place& place) { return pathLiesWithin(folder.path, place.path); });
            }
        }
        readQueueLocked(out, fresh);
        deliverLocked(out);
        unwatch(lock, out, fresh);
    }
}

void InotifyHub::readQueueLocked(Outputs& out, std::vector<Fresh>& fresh) {
    alignas(inotify_event) char buffer[65536];
    while (inotify_) {
        const ssize_t got = retryOnInterrupt([&] { return ::read(inotify_.get(), buffer, sizeof buffer); });
        if (got <= 0) {
            // Both halves of a rename are queued at once: one still unpaired left the watched folders.
            settleMoveLocked();
            return;
        }
        for (ssize_t offset = 0; offset < got;) {
            inotify_event header;
            std::memcpy(&header, buffer + offset, sizeof header);
            if (header.mask & IN_Q_OVERFLOW) {
                // The rest of this instance's queue refers to watches that are gone.
                overflowLocked(out);
                fresh.clear();
                return;
            }
            std::string name;
            if (header.len > 0)
                name.assign(buffer + offset + sizeof(inotify_event),
                            ::strnlen(buffer + offset + sizeof(inotify_event), header.len));
            handleLocked(header, name, out, fresh);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + header.len);
        }
    }
}

void InotifyHub::overflowLocked(Outputs& out) {
    ++statistics_.overflows;
    logError("events", "the inotify queue overflowed; events were lost. The watched folders are not "
                       "watched again until their next full scan");
    for (auto& [key, sub] : subs_) {
        if (sub.lost)
            continue;
        sub.lost = true;
        if (sub.coverage != 0)
            journal_.noteBlind(sub.coverage);
        out[key].push_back(RawEvent{sub.root, kernelLoss, journal_.nextID()});
    }
    UniqueFd replacement(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!replacement)
        logError("events", std::string("inotify could not be started again: ") + std::strerror(errno));
    retireLocked(std::move(replacement));
}

void InotifyHub::retireLocked(UniqueFd replacement) {
    // Closing an instance drops every watch at once, where taking them off is a call each; the
    // reader closes it without the lock. A walk arming folders meanwhile sees the new generation
    // and ends.
    ++generation_;
    pendingMove_.reset();
    unwatch_.clear();
    if (inotify_)
        retired_.push_back(std::move(inotify_));
    inotify_ = std::move(replacement);
    watches_.clear();
    byPath_.clear();
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof one);
}

void InotifyHub::emitLocked(dev_t device, const std::string& path, EventFlags flags, Outputs& out) {
    const std::uint64_t id = journal_.nextID();
    journal_.record(device, path, flags, id);
    for (const auto& [key, sub] : subs_)
        if (sub.device == device && pathLiesWithin(path, sub.root))
            out[key].push_back(RawEvent{path, flags, id});
}

void InotifyHub::handleLocked(const inotify_event& header, const std::string& name, Outputs& out,
                              std::vector<Fresh>& fresh) {
    const std::uint32_t mask = header.mask;
    const auto found = watches_.find(header.wd);
    if (found == watches_.end())
        return;
    const Watch watch = found->second;
    if (mask & IN_IGNORED) {
        const auto at = byPath_.find({watch.device, watch.path});
        if (at != byPath_.end() && at->second == header.wd)
            byPath_.erase(at);
        watches_.erase(found);
        return;
    }
    if (mask & IN_UNMOUNT) {
        emitLocked(watch.device, watch.path, EventFlags::unmount, out);
        return;
    }
    if (mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        for (auto& [key, sub] : subs_) {
            if (sub.device != watch.device || sub.root != watch.path)
                continue;
            const std::uint64_t id = journal_.nextID();
            out[key].push_back(RawEvent{sub.root, EventFlags::rootChanged, id});
        }
        return;
    }
    // Events are per folder: a change of an entry is a change of the folder holding it.
    emitLocked(watch.device, watch.path, EventFlags{}, out);
    if (name.empty() || !(mask & IN_ISDIR))
        return;
    const std::string child = joinPath(watch.path, name);
    if (mask & (IN_MOVED_FROM | IN_DELETE)) {
        for (auto& [key, sub] : subs_) {
            if (sub.device != watch.device || !pathLiesWithin(sub.root, child))
                continue;
            out[key].push_back(RawEvent{sub.root, EventFlags::rootChanged, journal_.nextID()});
        }
    }
    if (mask & IN_DELETE) {
        // The kernel drops a deleted folder's watch by itself.
        forgetTreeLocked(watch.device, child, false);
        return;
    }
    if (mask & IN_MOVED_FROM) {
        // The other half of a rename follows in the queue: a move within the watched folders keeps
        // its watches under the new paths instead of arming the tree again.
        settleMoveLocked();
        pendingMove_ = PendingMove{header.cookie, watch.device, child};
        return;
    }
    if (!(mask & (IN_CREATE | IN_MOVED_TO)) || !coveredLocked(watch.device, child)) {
        if (mask & IN_MOVED_TO)
            settleMoveLocked();
        return;
    }
    if ((mask & IN_MOVED_TO) && pendingMove_ && pendingMove_->cookie == header.cookie &&
        pendingMove_->device == watch.device) {
        moveTreeLocked(watch.device, pendingMove_->path, child);
        pendingMove_.reset();
        return;
    }
    settleMoveLocked();
    for (const auto& [key, sub] : subs_)
        if (sub.device == watch.device && pathLiesWithin(child, sub.root)) {
            fresh.push_back(Fresh{watch.device, sub.mount, child});
            break;
        }
}

void InotifyHub::settleMoveLocked() {
    if (!pendingMove_)
        return;
    // Moved out of every watched folder: its watches would report under paths that are gone.
    forgetTreeLocked(pendingMove_->device, pendingMove_->path, true);
    pendingMove_.reset();
}

std::vector<std::pair<std::string, int>> InotifyHub::takeTreeLocked(dev_t device, const std::string& path) {
    std::vector<std::pair<std::string, int>> taken;
    for (auto it = byPath_.lower_bound({device, path}); it != byPath_.end();) {
        if (it->first.first != device || !it->first.second.starts_with(path))
            break;
        if (!pathLiesWithin(it->first.second, path)) {
            ++it;
            continue;
        }
        taken.emplace_back(it->first.second, it->second);
        it = byPath_.erase(it);
    }
    return taken;
}

void InotifyHub::forgetTreeLocked(dev_t device, const std::string& path, bool removeWatches) {
    for (const auto& [folder, wd] : takeTreeLocked(device, path)) {
        if (removeWatches)
            unwatch_.push_back(wd);
        watches_.erase(wd);
    }
}

void InotifyHub::moveTreeLocked(dev_t device, const std::string& from, const std::string& to) {
    auto moved = takeTreeLocked(device, from);
    for (auto& entry : moved)
        entry.first = to + entry.first.substr(from.size());
    for (auto& [path, wd] : moved) {
        const auto [at, inserted] = byPath_.try_emplace({device, path}, wd);
        if (!inserted) {
            // A stale watch recorded under the destination's path: the folder there is gone.
            if (at->second != wd)
                watches_.erase(at->second);
            at->second = wd;
        }
        if (const auto watch = watches_.find(wd); watch != watches_.end())
            watch->second.path = std::move(path);
    }
}

void InotifyHub::reportBlindLocked(Sub& sub, std::uint64_t key, const std::string& where, Outputs& out) {
    if (sub.blind || sub.lost)
        return;
    sub.blind = true;
    if (sub.coverage != 0)
        journal_.noteBlind(sub.coverage);
    // Said once: the region then never serves a replay, so every catch-up asks for a full scan.
    out[key].push_back(RawEvent{sub.root, kernelLoss, journal_.nextID()});
    // Every scan subscribes again and meets the same budget: the log says it once.
    if (std::exchange(budgetLogged_, true))
        return;
    logInfo("events", "inotify watch budget reached (half of what fs.inotify.max_user_watches leaves "
                      "free); changes below " +
                          where + " cannot be seen");
}

void InotifyHub::deliverLocked(Outputs& out) {
    for (auto& [key, events] : out) {
        const auto at = subs_.find(key);
        if (at != subs_.end() && !events.empty())
            at->second.listener->receive(std::move(events));
    }
    out.clear();
}

bool InotifyHub::coveredLocked(dev_t device, const std::string& path,
                               std::optional<std::uint64_t> except) const {
    for (const auto& [key, sub] : subs_)
        if (key != except && sub.device == device && !sub.lost && pathLiesWithin(path, sub.root))
            return true;
    return false;
}

bool InotifyHub::watchedLocked(dev_t device, const std::string& path) const {
    return std::ranges::any_of(subs_, [&](const auto& entry) {
        const Sub& sub = entry.second;
        return sub.device == device && pathLiesWithin(path, sub.root) && !sub.arming && !sub.blind &&
               !sub.lost;
    });
}

bool InotifyHub::watchesWhole(const std::string& folder) const {
    std::lock_guard lock(mutex_);
    return std::ranges::any_of(subs_, [&](const auto& entry) {
        const Sub& sub = entry.second;
        if (sub.arming || sub.lost || !pathLiesWithin(folder, absolutePath(sub.mount, sub.root)))
            return false;
        return !sub.blind || std::ranges::any_of(sub.whole, [&](const Place& place) {
            return pathLiesWithin(folder, absolutePath(sub.mount, place.path));
        });
    });
}

std::uint64_t InotifyHub::heardThrough() {
    drain();
    return journal_.currentID();
}

std::optional<std::vector<std::string>> InotifyHub::changedSince(const std::string& folder,
                                                                 std::uint64_t since) const {
    // The region is told by its path; the folder itself must be on the region's device too (a
    // separate home is a mount point the region's walk never entered).
    struct statx info {};
    if (::statx(AT_FDCWD, folder.c_str(), entryLookFlags, STATX_TYPE, &info) != 0 || !S_ISDIR(info.stx_mode))
        return std::nullopt;
    const dev_t device = makedev(info.stx_dev_major, info.stx_dev_minor);
    std::lock_guard lock(mutex_);
    for (const auto& [key, sub] : subs_) {
        if (sub.arming || sub.lost || sub.device != device)
            continue;
        const auto path = pathOnDevice(folder, sub.mount);
        if (!path || !pathLiesWithin(*path, sub.root))
            continue;
        const bool heardSince =
            (!sub.blind && journal_.coverageStart(sub.coverage).value_or(since + 1) <= since) ||
            std::ranges::any_of(sub.whole, [&](const Place& place) {
                return place.since <= since && pathLiesWithin(*path, place.path);
            });
        if (!heardSince)
            continue;
        const auto events = journal_.recorded(sub.device, *path, since, journal_.currentID());
        if (!events)
            return std::nullopt;
        std::vector<std::string> folders;
        for (const RawEvent& event : *events)
            if (folders.empty() || folders.back() != event.path)
                folders.push_back(event.path);
        std::ranges::sort(folders);
        const auto [first, last] = std::ranges::unique(folders);
        folders.erase(first, last);
        for (std::string& changed : folders)
            changed = absolutePath(sub.mount, changed);
        return folders;
    }
    return std::nullopt;
}

void InotifyHub::setFirstFolders(FirstFolders folders) {
    std::lock_guard lock(mutex_);
    firstFolders_ = std::move(folders);
}

std::optional<std::string> InotifyHub::pathOnDevice(const std::string& folder, const std::string& mount) {
    if (folder.empty() || folder.front() != '/' || !pathLiesWithin(folder, mount))
        return std::nullopt;
    std::string relative;
    std::string_view rest = std::string_view(folder).substr(mount == "/" ? 1 : mount.size());
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view component = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (component.empty())
            continue;
        if (component == "." || component == "..")
            return std::nullopt;
        relative = relative.empty() ? std::string(component) : relative + "/" + std::string(component);
    }
    return relative;
}

std::vector<std::string> InotifyHub::firstFoldersIn(const std::vector<std::string>& folders,
                                                    const std::string& mount, const std::string& path) {
    std::vector<std::string> out;
    for (const std::string& folder : folders) {
        auto relative = pathOnDevice(folder, mount);
        if (relative && pathLiesWithin(*relative, path) && std::ranges::find(out, *relative) == out.end())
            out.push_back(std::move(*relative));
    }
    return out;
}

InotifyHub::Armed InotifyHub::arm(Lock& lock, dev_t device, const std::string& mount, const std::string& path,
                                  bool collect, std::stop_token stop) {
    struct Frame {
        UniqueFd fd;
        std::string path;
        std::vector<std::string> children;
        std::size_t next = 0;
    };
    Armed armed;
    lock.lock();
    const std::uint64_t generation = generation_;
    // A new folder's own walk keeps the plain order; a region arms the user's places first.
    const FirstFolders places = collect ? FirstFolders() : firstFolders_;
    lock.unlock();
    const std::vector<std::string> first =
        places ? firstFoldersIn(places(), mount, path) : std::vector<std::string>();

    // Watches the open folder and gives its subfolders; none when it is not entered (a subvolume).
    // Clears `going` when the walk must end: the budget is spent, the watches are gone or the walk
    // was asked to stop.
    bool going = true;
    std::size_t misses = 0; // folders left without their watch
    const auto visit = [&](int fd, const std::string& folder) -> std::optional<std::vector<std::string>> {
        if (stop.stop_requested()) {
            armed.interrupted = true;
            going = false;
            return std::nullopt;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || info.st_dev != device)
            return std::nullopt; // another device without a mount point of its own
        // The watch is added through the open descriptor, so it is on the folder that was opened
        // without following links.
        char procPath[64];
        std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
        {
            std::lock_guard hold(*lock.mutex());
            if (generation != generation_ || !inotify_) {
                armed.interrupted = true;
                going = false;
                return std::nullopt;
            }
            const auto previous = byPath_.find({device, folder});
            const bool known = previous != byPath_.end();
            if (!known && budget_ && watches_.size() >= *budget_) {
                armed.complete = false;
                ++misses;
                going = false;
                return std::nullopt;
            }
            const int wd = ::inotify_add_watch(inotify_.get(), procPath, watchMask);
            if (wd < 0) {
                // A folder that cannot be watched leaves the region incomplete.
                armed.complete = false;
                ++misses;
                going = !isWatchExhaustion(errno);
                return std::nullopt;
            }
            const bool isNew = !known || previous->second != wd;
            if (known && previous->second != wd)
                watches_.erase(previous->second);
            watches_[wd] = Watch{device, folder};
            byPath_[{device, folder}] = wd;
            statistics_.peakWatches = std::max(statistics_.peakWatches, watches_.size());
            if (isNew && collect)
                armed.added.push_back(folder);
        }
        return subfolderNames(fd);
    };

    // The user's places first, each breadth-first (its nearest folders before its deep ones), so
    // a budget spent on a large disk is spent where changes matter; the walk below skips them.
    std::vector<std::string> done;
    std::vector<std::string> partial; // places done that missed folders
    const auto isDone = [&](const std::string& folder) {
        return std::ranges::any_of(done, [&](const std::string& d) { return pathLiesWithin(folder, d); });
    };
    for (const std::string& place : first) {
        if (!going)
            return armed;
        if (isDone(place))
            continue;
        const std::size_t missesBefore = misses;
        bool absent = false; // no such folder (or a link to one): the walk of its parent meets it
        std::vector<std::string> level{place};
        while (going && !level.empty()) {
            std::vector<std::string> next;
            for (const std::string& folder : level) {
                const UniqueFd fd = openFolderBelow(mount, folder);
                if (!fd && errno == EXDEV) {
                    // On another mount (a separate home): not entered, and a place there gets no watch.
                    if (folder == place)
                        ++misses;
                    continue;
                }
                if (!fd && folder == place && !isWatchExhaustion(errno)) {
                    absent = true;
                    continue;
                }
                if (!fd) {
                    if (isWatchExhaustion(errno))
                        armed.complete = false;
                    ++misses;
                    continue;
                }
                const auto children = visit(fd.get(), folder);
                if (!going)
                    break;
                if (!children) {
                    // A place on another device got no watch at all.
                    if (folder == place)
                        ++misses;
                    continue;
                }
                for (const std::string& name : *children)
                    if (std::string child = joinPath(folder, name); !isDone(child))
                        next.push_back(std::move(child));
            }
            level = std::move(next);
        }
        if (absent)
            continue;
        // A place holding an earlier place that missed folders is not whole either.
        const bool holdsPartial = std::ranges::any_of(
            partial, [&](const std::string& earlier) { return pathLiesWithin(earlier, place); });
        if (going && misses == missesBefore && !holdsPartial)
            armed.whole.push_back(Place{place, journal_.nextID()}); // above every mark taken before
        else
            partial.push_back(place);
        done.push_back(place);
    }
    if (!going || isDone(path))
        return armed;

    // The rest of the region, depth first with each folder opened from its parent.
    std::vector<Frame> stack;
    UniqueFd root = openFolderBelow(mount, path);
    if (!root) {
        armed.complete = !isWatchExhaustion(errno);
        return armed;
    }
    if (auto children = visit(root.get(), path))
        stack.push_back(Frame{std::move(root), path, std::move(*children), 0});
    while (going && !stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.children.size()) {
            stack.pop_back();
            continue;
        }
        const std::string& name = top.children[top.next++];
        std::string childPath = joinPath(top.path, name);
        if (!done.empty() && isDone(childPath))
            continue;
        UniqueFd child(openSubfolder(top.fd.get(), name.c_str()));
        if (!child) {
            if (errno == EXDEV)
                continue; // a mount point
            if (isWatchExhaustion(errno))
                armed.complete = false;
            ++misses;
            continue;
        }
        if (auto children = visit(child.get(), childPath))
            stack.push_back(Frame{std::move(child), std::move(childPath), std::move(*children), 0});
    }
    return armed;
}

void InotifyHub::removeTree(Lock& lock, dev_t device, const std::string& path, bool keepCovered) {
    std::vector<std::pair<std::string, int>> planned;
    for (auto it = byPath_.lower_bound({device, path}); it != byPath_.end(); ++it) {
        if (it->first.first != device || !it->first.second.starts_with(path))
            break;
        if (pathLiesWithin(it->first.second, path))
            planned.emplace_back(it->first.second, it->second);
    }
    for (std::size_t done = 0; done < planned.size();) {
        if (done > 0) {
            lock.unlock();
            lock.lock();
        }
        const std::size_t end = std::min(planned.size(), done + removalBatch);
        for (; done < end; ++done) {
            const auto& [folder, wd] = planned[done];
            const auto at = byPath_.find({device, folder});
            // Armed again meanwhile, or still needed by another region: it stays.
            if (at == byPath_.end() || at->second != wd || (keepCovered && coveredLocked(device, folder)))
                continue;
            watches_.erase(wd);
            byPath_.erase(at);
            unwatch_.push_back(wd);
        }
    }
    readAll(lock);
}

void InotifyHub::unwatch(Lock& lock, Outputs& out, std::vector<Fresh>& fresh) {
    // Every watch taken off queues an event saying so: a batch at a time, reading the queue in
    // between, so taking off a large region never overflows it.
    while (!unwatch_.empty() && inotify_) {
        const std::size_t keep = unwatch_.size() - std::min(unwatch_.size(), removalBatch);
        for (std::size_t i = keep; i < unwatch_.size(); ++i)
            if (!watches_.contains(unwatch_[i])) // the same folder may have been armed again
                ::inotify_rm_watch(inotify_.get(), unwatch_[i]);
        unwatch_.resize(keep);
        readQueueLocked(out, fresh);
        deliverLocked(out);
        lock.unlock();
        lock.lock();
    }
}

std::expected<InotifyHub::Subscription, InotifyHub::SubscribeError>
InotifyHub::subscribe(dev_t device, const std::string& devicePath, Listener& listener,
                      std::optional<std::uint64_t> since, std::stop_token stop) {
    const auto mount = EventHistory::mountPoint(device);
    {
        std::lock_guard lock(mutex_);
        if (!ensureStartedLocked())
            return std::unexpected(SubscribeError::noInotify);
    }
    if (!mount)
        return std::unexpected(SubscribeError::deviceNotMounted);
    {
        const UniqueFd root = openFolderBelow(*mount, devicePath);
        struct stat info {};
        if (!root || ::fstat(root.get(), &info) != 0 || info.st_dev != device)
            return std::unexpected(SubscribeError::rootUnavailable);
    }

    Lock lock(mutex_);
    // The last region may have gone meanwhile, and its instance with it.
    if (!ensureStartedLocked())
        return std::unexpected(SubscribeError::noInotify);
    Subscription subscription;
    if (since) {
        // A replay is served only from an intact region's journal; arming now could not bring
        // back what happened before.
        if (!watchedLocked(device, devicePath)) {
            subscription.startID = journal_.nextID();
            return subscription;
        }
        // What the kernel has queued happened before this subscription: number it first, so a
        // replay finds it in the history instead of after the end of the history.
        readAll(lock);
        const std::uint64_t coverage = journal_.beginCoverage(device, devicePath);
        subscription.startID = journal_.coverageStart(coverage).value_or(journal_.currentID());
        subscription.history = journal_.history(device, devicePath, *since, subscription.startID);
        subscription.key = nextKey_++;
        subs_.emplace(subscription.key, Sub{device, devicePath, *mount, &listener, coverage});
        return subscription;
    }

    subscription.key = nextKey_++;
    if (watchedLocked(device, devicePath)) {
        const std::uint64_t coverage = journal_.beginCoverage(device, devicePath);
        subscription.startID = journal_.coverageStart(coverage).value_or(journal_.currentID());
        subs_.emplace(subscription.key, Sub{device, devicePath, *mount, &listener, coverage});
        return subscription;
    }

    // Registered before the walk, so folders made meanwhile are armed by the reader as they appear.
    subs_.emplace(subscription.key, Sub{device, devicePath, *mount, &listener, 0, true});
    ++statistics_.regionWalks;
    lock.unlock();
    const auto usage = usage_ ? usage_() : std::nullopt;
    lock.lock();
    if (usage)
        budget_ = static_cast<std::size_t>(
            usage->limit > usage->usedByOthers ? (usage->limit - usage->usedByOthers) / 2 : 0);
    lock.unlock();
    const Armed armed = arm(lock, device, *mount, devicePath, false, stop);
    lock.lock();

    Sub& sub = subs_.at(subscription.key);
    sub.arming = false;
    sub.whole = armed.whole;
    sub.coverage = journal_.beginCoverage(device, devicePath);
    subscription.startID = journal_.coverageStart(sub.coverage).value_or(journal_.currentID());
    if (sub.lost || armed.interrupted) {
        sub.lost = true;
        journal_.noteBlind(sub.coverage);
    } else if (!armed.complete) {
        Outputs out;
        reportBlindLocked(sub, subscription.key, absolutePath(*mount, devicePath), out);
        deliverLocked(out);
    }
    return subscription;
}

void InotifyHub::unsubscribe(std::uint64_t key) {
    Lock lock(mutex_);
    const auto at = subs_.find(key);
    if (at == subs_.end())
        return;
    const Sub sub = at->second;
    subs_.erase(at);
    if (sub.coverage != 0)
        journal_.endCoverage(sub.coverage);
    // The last region goes (the program ends, or its last scan is let go): the whole instance goes
    // with it, at once, and the next subscription starts a new one.
    if (subs_.empty()) {
        retireLocked(UniqueFd());
        return;
    }
    removeTree(lock, sub.device, sub.root, true);
}

} // namespace kelvarin
