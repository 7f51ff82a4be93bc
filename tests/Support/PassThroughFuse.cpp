#include "tests/Support/PassThroughFuse.h"

#include "tests/Support/MountNamespace.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <initializer_list>
#include <mutex>
#include <vector>

#if KELVARIN_HAVE_FUSE3
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <fuse.h>
#include <fuse_lowlevel.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#endif

namespace kelvarin::test {

#if KELVARIN_HAVE_FUSE3
namespace {

// The served folder's descriptor; one pass-through per process.
int backingFolder = -1;
// Whether files show their numbers in the served folder.
bool keepNumbers = false;
// How long the kernel may answer a look at a name's facts from what it was told.
double factsFor = 1.0;
// The rights bits a folder or file made or given rights keeps.
mode_t keptModeBits = 07777;
// How many seconds the times the disk shows lag the system clock, as a server's slow clock would.
std::atomic<std::int64_t> lagSeconds = 0;
// Set by the test's thread, called on the file system's: the lock keeps the two apart.
std::mutex linkedHookLock;
std::function<void(const char*, const char*)> linkedHook;

// A path the kernel gives, relative to the served folder.
const char* inBacking(const char* path) {
    while (*path == '/')
        ++path;
    return *path ? path : ".";
}

int failed() {
    return -errno;
}

void* initialise(fuse_conn_info*, fuse_config* config) {
    // libfuse's defaults are what is served unless asked: no use_ino, names numbered by the library.
    config->use_ino = keepNumbers ? 1 : 0;
    // A lookup of a name brings its facts too: what a name holds is kept as long.
    config->attr_timeout = factsFor;
    config->entry_timeout = factsFor;
    return nullptr;
}

int getattr(const char* path, struct stat* facts, fuse_file_info* file) {
    const int done = file ? ::fstat(static_cast<int>(file->fh), facts)
                          : ::fstatat(backingFolder, inBacking(path), facts, AT_SYMLINK_NOFOLLOW);
    if (done != 0)
        return failed();
    const std::int64_t lag = lagSeconds.load();
    facts->st_atim.tv_sec -= lag;
    facts->st_mtim.tv_sec -= lag;
    facts->st_ctim.tv_sec -= lag;
    return 0;
}

int readLink(const char* path, char* buffer, size_t size) {
    const ssize_t length = ::readlinkat(backingFolder, inBacking(path), buffer, size - 1);
    if (length < 0)
        return failed();
    buffer[length] = '\0';
    return 0;
}

int makeFolder(const char* path, mode_t mode) {
    return ::mkdirat(backingFolder, inBacking(path), mode & keptModeBits) == 0 ? 0 : failed();
}

int makeNode(const char* path, mode_t mode, dev_t device) {
    return ::mknodat(backingFolder, inBacking(path), mode & (S_IFMT | keptModeBits), device) == 0 ? 0
                                                                                                  : failed();
}

// The kernel directly: a test program may interpose the C library's linkat, unlinkat and renameat.
int removeName(const char* path) {
    return ::syscall(SYS_unlinkat, backingFolder, inBacking(path), 0) == 0 ? 0 : failed();
}

int removeFolder(const char* path) {
    return ::syscall(SYS_unlinkat, backingFolder, inBacking(path), AT_REMOVEDIR) == 0 ? 0 : failed();
}

int makeSymlink(const char* target, const char* path) {
    return ::symlinkat(target, backingFolder, inBacking(path)) == 0 ? 0 : failed();
}

int renameName(const char* from, const char* to, unsigned int flags) {
    if (flags != 0)
        return -EINVAL;
    return ::syscall(SYS_renameat, backingFolder, inBacking(from), backingFolder, inBacking(to)) == 0
               ? 0
               : failed();
}

int makeLink(const char* from, const char* to) {
    if (::syscall(SYS_linkat, backingFolder, inBacking(from), backingFolder, inBacking(to), 0) != 0)
        return failed();
    std::function<void(const char*, const char*)> hook;
    {
        const std::lock_guard lock(linkedHookLock);
        hook = linkedHook;
    }
    if (hook)
        hook(inBacking(from), inBacking(to));
    return 0;
}

int changeMode(const char* path, mode_t mode, fuse_file_info* file) {
    mode &= keptModeBits;
    const int done = file ? ::fchmod(static_cast<int>(file->fh), mode)
                          : ::fchmodat(backingFolder, inBacking(path), mode, 0);
    return done == 0 ? 0 : failed();
}

int changeOwner(const char* path, uid_t uid, gid_t gid, fuse_file_info* file) {
    const int done = file ? ::fchown(static_cast<int>(file->fh), uid, gid)
                          : ::fchownat(backingFolder, inBacking(path), uid, gid, AT_SYMLINK_NOFOLLOW);
    return done == 0 ? 0 : failed();
}

int truncateFile(const char* path, off_t size, fuse_file_info* file) {
    if (file)
        return ::ftruncate(static_cast<int>(file->fh), size) == 0 ? 0 : failed();
    const int fd = ::openat(backingFolder, inBacking(path), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return failed();
    const int done = ::ftruncate(fd, size) == 0 ? 0 : failed();
    ::close(fd);
    return done;
}

int setTimes(const char* path, const timespec given[2], fuse_file_info* file) {
    // A time given is one of the disk's clock: the backing folder keeps it on the system's.
    timespec times[2] = {given[0], given[1]};
    for (timespec& time : times) {
        if (time.tv_nsec != UTIME_NOW && time.tv_nsec != UTIME_OMIT)
            time.tv_sec += lagSeconds.load();
    }
    const int done = file ? ::futimens(static_cast<int>(file->fh), times)
                          : ::utimensat(backingFolder, inBacking(path), times, AT_SYMLINK_NOFOLLOW);
    return done == 0 ? 0 : failed();
}

int openFile(const char* path, fuse_file_info* file) {
    const int fd = ::openat(backingFolder, inBacking(path), (file->flags & ~O_NOFOLLOW) | O_CLOEXEC);
    if (fd < 0)
        return failed();
    file->fh = static_cast<uint64_t>(fd);
    return 0;
}

int createFile(const char* path, mode_t mode, fuse_file_info* file) {
    const int fd =
        ::openat(backingFolder, inBacking(path), file->flags | O_CREAT | O_CLOEXEC, mode & keptModeBits);
    if (fd < 0)
        return failed();
    file->fh = static_cast<uint64_t>(fd);
    return 0;
}

int readFile(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file) {
    const ssize_t done = ::pread(static_cast<int>(file->fh), buffer, size, offset);
    return done < 0 ? failed() : static_cast<int>(done);
}

int writeFile(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* file) {
    const ssize_t done = ::pwrite(static_cast<int>(file->fh), buffer, size, offset);
    return done < 0 ? failed() : static_cast<int>(done);
}

int fileSystemFacts(const char*, struct statvfs* facts) {
    return ::fstatvfs(backingFolder, facts) == 0 ? 0 : failed();
}

int releaseFile(const char*, fuse_file_info* file) {
    ::close(static_cast<int>(file->fh));
    return 0;
}

int syncFile(const char*, int dataOnly, fuse_file_info* file) {
    const int fd = static_cast<int>(file->fh);
    return (dataOnly ? ::fdatasync(fd) : ::fsync(fd)) == 0 ? 0 : failed();
}

int readFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
               fuse_readdir_flags) {
    const int fd = ::openat(backingFolder, inBacking(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failed();
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return failed();
    }
    while (const dirent* entry = ::readdir(folder)) {
        struct stat facts {};
        facts.st_ino = entry->d_ino;
        facts.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &facts, 0, static_cast<fuse_fill_dir_flags>(0)) != 0)
            break;
    }
    ::closedir(folder);
    return 0;
}

fuse_operations passThrough() {
    fuse_operations operations{};
    operations.init = initialise;
    operations.getattr = getattr;
    operations.readlink = readLink;
    operations.mknod = makeNode;
    operations.mkdir = makeFolder;
    operations.unlink = removeName;
    operations.rmdir = removeFolder;
    operations.symlink = makeSymlink;
    operations.rename = renameName;
    operations.link = makeLink;
    operations.chmod = changeMode;
    operations.chown = changeOwner;
    operations.truncate = truncateFile;
    operations.utimens = setTimes;
    operations.open = openFile;
    operations.create = createFile;
    operations.read = readFile;
    operations.write = writeFile;
    operations.statfs = fileSystemFacts;
    operations.release = releaseFile;
    operations.fsync = syncFile;
    operations.readdir = readFolder;
    return operations;
}

} // namespace
#endif

void PassThroughFuse::afterEachLink(std::function<void(const char* from, const char* to)> act) {
#if KELVARIN_HAVE_FUSE3
    const std::lock_guard lock(linkedHookLock);
    linkedHook = std::move(act);
#else
    (void)act;
#endif
}

void PassThroughFuse::lagTimesBy(std::int64_t seconds) {
#if KELVARIN_HAVE_FUSE3
    lagSeconds = seconds;
#else
    (void)seconds;
#endif
}

std::string passThroughFuseUnavailable() {
#if KELVARIN_HAVE_FUSE3
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return std::string("/dev/fuse cannot be opened here: ") + std::strerror(errno);
    return {};
#else
    return "this build has no libfuse 3 (libfuse3-dev)";
#endif
}

#if KELVARIN_HAVE_FUSE3
namespace {

// What the serving thread tells the constructor once the disk is mounted, or why it is not.
struct Served {
    std::string failure;
    unsigned connection = 0;
};

// A request is handled whole between two forks of the process: a child forked while the server is
// inside one would get a copy of every lock it holds then, held for ever (under AddressSanitizer its
// allocator's, which it does not take across a fork), and wait on the first it takes. Between
// requests the server only waits on its descriptors.
std::mutex handling;
thread_local bool isServer = false;

void registerForkGuard() {
    static const bool registered = [] {
        ::pthread_atfork(
            [] {
                if (!isServer)
                    handling.lock();
            },
            [] {
                if (!isServer)
                    handling.unlock();
            },
            [] {
                if (!isServer)
                    handling.unlock();
            });
        return true;
    }();
    (void)registered;
}

// Closes every descriptor of the calling thread's table but the standard ones and `kept`.
void closeAllBut(std::initializer_list<int> kept) {
    std::vector<int> keep(kept);
    std::ranges::sort(keep);
    unsigned from = 3;
    for (const int fd : keep) {
        if (fd < 3)
            continue;
        if (static_cast<unsigned>(fd) > from)
            ::close_range(from, static_cast<unsigned>(fd) - 1, 0);
        from = static_cast<unsigned>(fd) + 1;
    }
    ::close_range(from, ~0U, 0);
}

// Mounts and serves the disk on the calling thread until `wake` is written to or the connection
// ends. The thread has a table of descriptors of its own, so /dev/fuse is open there alone: no
// child forked by the test holds it, and when this thread ends, however it ends (the process
// killed among them), the device closes and the kernel ends every request still waiting.
void serve(const std::filesystem::path& mountPoint, int backing, int wake, std::promise<Served>& told) {
    isServer = true;
    Served served;
    if (::unshare(CLONE_FILES) != 0) {
        served.failure = std::string("no table of descriptors of its own: ") + std::strerror(errno);
        told.set_value(served);
        return;
    }
    closeAllBut({backing, wake});
    // The mount is made here, as fusermount would make it; libfuse then serves the descriptor it
    // is given as "/dev/fd/N".
    const int device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (device < 0) {
        served.failure = std::string("/dev/fuse: ") + std::strerror(errno);
        told.set_value(served);
        return;
    }
    const std::string options = "fd=" + std::to_string(device) +
                                ",rootmode=40000,user_id=" + std::to_string(::getuid()) +
                                ",group_id=" + std::to_string(::getgid());
    if (::mount("kelvarin-pass", mountPoint.c_str(), "fuse.kelvarin-pass", MS_NOSUID | MS_NODEV,
                options.c_str()) != 0) {
        served.failure = std::string("mount: ") + std::strerror(errno);
        ::close(device);
        told.set_value(served);
        return;
    }
    // The connection is named after the disk's device; a look the kernel answers from what it
    // holds sends no request, which nothing would answer yet.
    struct statx facts {};
    if (::statx(AT_FDCWD, mountPoint.c_str(), AT_STATX_DONT_SYNC, 0, &facts) == 0 && facts.stx_dev_major == 0)
        served.connection = facts.stx_dev_minor;
    char program[] = "kelvarin-pass";
    char* arguments[] = {program, nullptr};
    fuse_args args = FUSE_ARGS_INIT(1, arguments);
    const fuse_operations operations = passThrough();
    auto* fuse = ::fuse_new(&args, &operations, sizeof operations, nullptr);
    const std::string device_path = "/dev/fd/" + std::to_string(device);
    if (!fuse || ::fuse_mount(fuse, device_path.c_str()) != 0) {
        served.failure = "libfuse could not serve the mount";
        ::umount2(mountPoint.c_str(), MNT_DETACH);
        if (fuse)
            ::fuse_destroy(fuse);
        ::close(device);
        told.set_value(served);
        return;
    }
    told.set_value(served);
    // libfuse's own loop, with a way out that needs no request.
    fuse_session* session = ::fuse_get_session(fuse);
    fuse_buf buffer{};
    while (!::fuse_session_exited(session)) {
        pollfd ready[] = {{.fd = ::fuse_session_fd(session), .events = POLLIN, .revents = 0},
                          {.fd = wake, .events = POLLIN, .revents = 0}};
        if (::poll(ready, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (ready[1].revents != 0)
            break;
        const std::lock_guard handled(handling);
        const int received = ::fuse_session_receive_buf(session, &buffer);
        if (received == -EINTR || received == -EAGAIN)
            continue;
        if (received <= 0)
            break;
        ::fuse_session_process_buf(session, &buffer);
    }
    std::free(buffer.mem);
    // Closes the device, the last holder of the connection: whatever still waits on it fails.
    ::fuse_destroy(fuse);
}

} // namespace
#endif

bool abortFuseConnection(unsigned connection) {
    if (connection == 0)
        return false;
    const std::string abort = "/sys/fs/fuse/connections/" + std::to_string(connection) + "/abort";
    const int fd = ::open(abort.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, "1", 1) == 1;
    ::close(fd);
    return written;
}

PassThroughFuse::PassThroughFuse(const std::filesystem::path& backing,
                                 const std::filesystem::path& mountPoint, bool ownNumbers,
                                 double factsSeconds, SpecialModeBits specialModeBits)
    : mountPoint_(mountPoint) {
#if KELVARIN_HAVE_FUSE3
    if (backingFolder >= 0) {
        failure_ = "one pass-through per process";
        return;
    }
    backing_ = ::open(backing.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (backing_ < 0) {
        failure_ = backing.string() + ": " + std::strerror(errno);
        return;
    }
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    if (wake_ < 0) {
        failure_ = std::string("eventfd: ") + std::strerror(errno);
        return;
    }
    backingFolder = backing_;
    keepNumbers = ownNumbers;
    factsFor = factsSeconds;
    keptModeBits = specialModeBits == SpecialModeBits::dropped ? mode_t{0777} : mode_t{07777};
    std::promise<Served> told;
    std::future<Served> served = told.get_future();
    registerForkGuard();
    server_ = std::thread([this, &told] { serve(mountPoint_, backing_, wake_, told); });
    const Served answer = served.get();
    if (!answer.failure.empty()) {
        failure_ = answer.failure;
        server_.join();
        backingFolder = -1;
        return;
    }
    connection_ = answer.connection;
    mounted_ = true;
#else
    (void)backing;
    (void)ownNumbers;
    (void)factsSeconds;
    (void)specialModeBits;
    failure_ = passThroughFuseUnavailable();
#endif
}

PassThroughFuse::~PassThroughFuse() {
#if KELVARIN_HAVE_FUSE3
    if (mounted_) {
        ::umount2(mountPoint_.c_str(), MNT_DETACH);
        // A request the disk took but will not answer now ends at once where the kernel lets us;
        // else it ends as the serving thread closes the device.
        abortFuseConnection(connection_);
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto woken = ::write(wake_, &one, sizeof one);
        server_.join();
    }
    if (wake_ >= 0)
        ::close(wake_);
    if (backing_ >= 0)
        ::close(backing_);
    if (backingFolder == backing_)
        backingFolder = -1;
#endif
}

int runOnPassThroughFuse(const std::filesystem::path& backing, const std::filesystem::path& mountPoint,
                         const std::function<int()>& body, double factsSeconds,
                         PassThroughFuse::SpecialModeBits specialModeBits) {
    if (!passThroughFuseUnavailable().empty())
        return cannotMount;
    return runWithOwnMounts([&] {
        const PassThroughFuse fuse(backing, mountPoint, false, factsSeconds, specialModeBits);
        if (!fuse.mounted())
            return cannotMount;
        return body();
    });
}

} // namespace kelvarin::test
