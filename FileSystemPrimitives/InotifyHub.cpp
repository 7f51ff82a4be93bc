#include "FileSystemPrimitives/InotifyHub.h"

#include "FileSystemPrimitives/EventHistory.h"
#include "FileSystemPrimitives/Log.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/ThreadStart.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace kelvarin {

namespace {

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

// Opens a folder of the device one component at a time from its mount point, so a symbolic link
// anywhere on the way is never followed (openat fails with ELOOP or ENOTDIR instead).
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
        fd = UniqueFd(retryOnInterrupt([&] {
            return ::openat(fd.get(), component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }));
    }
    return fd;
}

// A folder another file system (or a bind mount of this one) is mounted on: not entered, as the
// scan does not enter it either.
bool isMountRoot(int fd) {
    struct statx info {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &info) != 0)
        return false;
    return (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
           (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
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
            struct stat info {};
            isFolder = ::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        if (isFolder)
            names.emplace_back(name);
    }
    return names;
}

} // namespace

InotifyHub::InotifyHub(EventJournal& journal) : journal_(journal) {}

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
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake)
        return false;
    inotify_ = std::move(inotify);
    wake_ = std::move(wake);
    thread_ = startThread("com.vostrel.Bralvik.inotify", [this](std::stop_token stop) { run(stop); });
    return true;
}

void InotifyHub::run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        pollfd fds[2] = {{inotify_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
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
            std::lock_guard lock(mutex_);
            readAllLocked();
        }
    }
}

void InotifyHub::drain() {
    std::lock_guard lock(mutex_);
    if (inotify_)
        readAllLocked();
}

std::size_t InotifyHub::watchCount() const {
    std::lock_guard lock(mutex_);
    return watches_.size();
}

void InotifyHub::readAllLocked() {
    alignas(inotify_event) char buffer[65536];
    Outputs out;
    bool overflowed = false;
    for (;;) {
        const ssize_t got = retryOnInterrupt([&] { return ::read(inotify_.get(), buffer, sizeof buffer); });
        if (got <= 0)
            break;
        for (ssize_t offset = 0; offset < got;) {
            inotify_event header;
            std::memcpy(&header, buffer + offset, sizeof header);
            std::string name;
            if (header.len > 0)
                name.assign(buffer + offset + sizeof(inotify_event),
                            ::strnlen(buffer + offset + sizeof(inotify_event), header.len));
            if (header.mask & IN_Q_OVERFLOW)
                overflowed = true;
            else
                handleLocked(header.wd, header.mask, name, out);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + header.len);
        }
    }
    if (overflowed)
        recoverFromOverflowLocked(out);
    deliverLocked(out);
}

void InotifyHub::recoverFromOverflowLocked(Outputs& out) {
    logError("events", "the inotify queue overflowed; events were lost");
    // The lost events may have created, moved or removed folders: the watches no longer match the
    // tree. Walk every region again so folders made meanwhile are watched and moved ones carry
    // their new paths; watches left on folders that are gone or moved away are removed.
    std::vector<int> previous;
    previous.reserve(watches_.size());
    for (const auto& [wd, watch] : watches_)
        previous.push_back(wd);
    watches_.clear();
    byPath_.clear();
    for (const auto& [key, sub] : subs_) {
        const bool inner = std::ranges::any_of(subs_, [&](const auto& other) {
            return other.first != key && other.second.device == sub.device &&
                   pathLiesWithin(sub.root, other.second.root) &&
                   (other.second.root != sub.root || other.first < key);
        });
        if (inner || addTreeLocked(sub.device, sub.mount, sub.root, nullptr))
            continue;
        for (auto& [otherKey, other] : subs_) {
            if (other.device != sub.device || other.blind ||
                (!pathLiesWithin(other.root, sub.root) && !pathLiesWithin(sub.root, other.root)))
                continue;
            other.blind = true;
            journal_.noteBlind(other.coverage);
            out[otherKey];
            logError("events", "no inotify watches left (fs.inotify.max_user_watches); part of " +
                                   absolutePath(other.mount, other.root) + " is not watched");
        }
    }
    for (const int wd : previous)
        if (!watches_.contains(wd))
            ::inotify_rm_watch(inotify_.get(), wd);
    // Numbered after the walk: a mark taken from here on is served only with the watches in place.
    for (auto& [key, sub] : subs_) {
        const std::uint64_t id = journal_.nextID();
        journal_.noteLoss(sub.coverage, id);
        out[key].push_back(RawEvent{sub.root, kernelLoss, id});
    }
}

void InotifyHub::emitLocked(dev_t device, const std::string& path, EventFlags flags, Outputs& out) {
    const std::uint64_t id = journal_.nextID();
    journal_.record(device, path, flags, id);
    for (const auto& [key, sub] : subs_)
        if (sub.device == device && pathLiesWithin(path, sub.root))
            out[key].push_back(RawEvent{path, flags, id});
}

void InotifyHub::handleLocked(int wd, std::uint32_t mask, const std::string& name, Outputs& out) {
    const auto found = watches_.find(wd);
    if (found == watches_.end())
        return;
    const Watch watch = found->second;
    if (mask & IN_IGNORED) {
        const auto at = byPath_.find({watch.device, watch.path});
        if (at != byPath_.end() && at->second == wd)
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
    if (name.empty()) {
        emitLocked(watch.device, watch.path, EventFlags{}, out);
        return;
    }
    // Events are per folder: a change of an entry is a change of the folder holding it.
    emitLocked(watch.device, watch.path, EventFlags{}, out);
    if (!(mask & IN_ISDIR))
        return;
    const std::string child = joinPath(watch.path, name);
    if (mask & (IN_MOVED_FROM | IN_DELETE)) {
        for (auto& [key, sub] : subs_) {
            if (sub.device != watch.device || !pathLiesWithin(sub.root, child))
                continue;
            out[key].push_back(RawEvent{sub.root, EventFlags::rootChanged, journal_.nextID()});
        }
        // The watches below keep their old paths: drop them; a move within the region adds them anew.
        removeTreeLocked(watch.device, child, false);
    }
    if ((mask & (IN_CREATE | IN_MOVED_TO)) && coveredLocked(watch.device, child)) {
        const Sub* holder = nullptr;
        for (const auto& [key, sub] : subs_)
            if (sub.device == watch.device)
                holder = &sub;
        if (holder == nullptr)
            return;
        std::vector<std::string> added;
        const bool complete = addTreeLocked(watch.device, holder->mount, child, &added);
        // Whatever was made inside the new folder before its watch existed is found by listing them.
        for (const auto& folder : added)
            emitLocked(watch.device, folder, EventFlags{}, out);
        if (!complete)
            markBlindLocked(watch.device, child, out);
    }
}

void InotifyHub::markBlindLocked(dev_t device, const std::string& path, Outputs& out) {
    for (auto& [key, sub] : subs_) {
        if (sub.device != device || !pathLiesWithin(path, sub.root) || sub.blind)
            continue;
        sub.blind = true;
        journal_.noteBlind(sub.coverage);
        out[key]; // the loss is reported at delivery
        logError("events", "no inotify watches left (fs.inotify.max_user_watches); changes below " +
                               absolutePath(sub.mount, path) + " cannot be seen");
    }
}

void InotifyHub::deliverLocked(Outputs& out) {
    for (auto& [key, events] : out) {
        const auto at = subs_.find(key);
        if (at == subs_.end())
            continue;
        // A region that is not wholly watched says so with every delivery, never silently less.
        if (at->second.blind)
            events.push_back(RawEvent{at->second.root, kernelLoss, journal_.nextID()});
        if (!events.empty())
            at->second.listener->receive(std::move(events));
    }
    out.clear();
}

bool InotifyHub::coveredLocked(dev_t device, const std::string& path,
                               std::optional<std::uint64_t> except) const {
    for (const auto& [key, sub] : subs_)
        if (key != except && sub.device == device && pathLiesWithin(path, sub.root))
            return true;
    return false;
}

bool InotifyHub::addTreeLocked(dev_t device, const std::string& mount, const std::string& path,
                               std::vector<std::string>* found) {
    struct Frame {
        UniqueFd fd;
        std::string path;
        std::vector<std::string> children;
        std::size_t next = 0;
    };
    bool complete = true;
    std::vector<Frame> stack;

    // Watches the open folder and lists its subfolders; not entered when it is a mount point.
    const auto visit = [&](UniqueFd fd, std::string folder, bool isRegionRoot) {
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0 || info.st_dev != device)
            return; // another device: a mount point
        if (!isRegionRoot && isMountRoot(fd.get()))
            return;
        // The watch is added through the open descriptor, so it is on the folder that was opened
        // without following links. A folder that cannot be watched leaves the region incomplete.
        char procPath[64];
        std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd.get());
        const int wd = ::inotify_add_watch(inotify_.get(), procPath, watchMask);
        if (wd < 0) {
            complete = false;
            return;
        }
        const auto previous = byPath_.find({device, folder});
        const bool isNew = previous == byPath_.end() || previous->second != wd;
        if (previous != byPath_.end() && previous->second != wd)
            watches_.erase(previous->second);
        watches_[wd] = Watch{device, folder};
        byPath_[{device, folder}] = wd;
        if (isNew && found != nullptr)
            found->push_back(folder);
        std::vector<std::string> children = subfolderNames(fd.get());
        stack.push_back(Frame{std::move(fd), std::move(folder), std::move(children), 0});
    };

    UniqueFd root = openFolderBelow(mount, path);
    if (!root)
        return !isWatchExhaustion(errno);
    visit(std::move(root), path, true);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.children.size()) {
            stack.pop_back();
            continue;
        }
        const std::string& name = top.children[top.next++];
        UniqueFd child(retryOnInterrupt([&] {
            return ::openat(top.fd.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }));
        if (!child) {
            if (isWatchExhaustion(errno))
                complete = false;
            continue;
        }
        std::string childPath = joinPath(top.path, name);
        visit(std::move(child), std::move(childPath), false);
    }
    return complete;
}

void InotifyHub::removeTreeLocked(dev_t device, const std::string& path, bool keepCovered) {
    for (auto it = byPath_.lower_bound({device, path}); it != byPath_.end();) {
        if (it->first.first != device || !it->first.second.starts_with(path))
            break;
        if (!pathLiesWithin(it->first.second, path) ||
            (keepCovered && coveredLocked(device, it->first.second))) {
            ++it;
            continue;
        }
        ::inotify_rm_watch(inotify_.get(), it->second);
        watches_.erase(it->second);
        it = byPath_.erase(it);
    }
}

std::expected<InotifyHub::Subscription, InotifyHub::SubscribeError>
InotifyHub::subscribe(dev_t device, const std::string& devicePath, Listener& listener,
                      std::optional<std::uint64_t> since) {
    std::lock_guard lock(mutex_);
    if (!ensureStartedLocked())
        return std::unexpected(SubscribeError::noInotify);
    const auto mount = EventHistory::mountPoint(device);
    if (!mount)
        return std::unexpected(SubscribeError::deviceNotMounted);
    {
        const UniqueFd root = openFolderBelow(*mount, devicePath);
        struct stat info {};
        if (!root || ::fstat(root.get(), &info) != 0 || info.st_dev != device)
            return std::unexpected(SubscribeError::rootUnavailable);
    }
    bool alreadyWatched = false;
    for (const auto& [key, sub] : subs_)
        if (sub.device == device && pathLiesWithin(devicePath, sub.root) && !sub.blind)
            alreadyWatched = true;
    const bool complete = alreadyWatched || addTreeLocked(device, *mount, devicePath, nullptr);

    // What the kernel has queued happened before this subscription: number it first, so a replay
    // finds it in the history instead of after the end of the history.
    if (since)
        readAllLocked();
    Subscription subscription;
    const std::uint64_t coverage = journal_.beginCoverage(device, devicePath);
    subscription.startID = journal_.coverageStart(coverage).value_or(journal_.currentID());
    if (since)
        subscription.history = journal_.history(device, devicePath, *since, subscription.startID);
    subscription.key = nextKey_++;
    subs_.emplace(subscription.key, Sub{device, devicePath, *mount, &listener, coverage, !complete});
    if (!complete) {
        journal_.noteBlind(coverage);
        logError("events", "no inotify watches left (fs.inotify.max_user_watches); part of " +
                               absolutePath(*mount, devicePath) + " is not watched");
        Outputs out;
        out[subscription.key];
        deliverLocked(out);
    }
    return subscription;
}

void InotifyHub::unsubscribe(std::uint64_t key) {
    std::lock_guard lock(mutex_);
    const auto at = subs_.find(key);
    if (at == subs_.end())
        return;
    const Sub sub = at->second;
    subs_.erase(at);
    journal_.endCoverage(sub.coverage);
    removeTreeLocked(sub.device, sub.root, true);
}

} // namespace kelvarin
