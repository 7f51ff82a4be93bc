#include "tests/Support/PassThroughFuse.h"

#include "tests/Support/MountNamespace.h"
#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

#if KELVARIN_HAVE_FUSE3
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <fuse.h>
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
    // The mount is made here, as fusermount would make it; libfuse then serves the descriptor
    // it is given as "/dev/fd/N".
    const int device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (device < 0) {
        failure_ = std::string("/dev/fuse: ") + std::strerror(errno);
        return;
    }
    const std::string options = "fd=" + std::to_string(device) +
                                ",rootmode=40000,user_id=" + std::to_string(::getuid()) +
                                ",group_id=" + std::to_string(::getgid());
    if (::mount("kelvarin-pass", mountPoint.c_str(), "fuse.kelvarin-pass", MS_NOSUID | MS_NODEV,
                options.c_str()) != 0) {
        failure_ = std::string("mount: ") + std::strerror(errno);
        ::close(device);
        return;
    }
    backingFolder = backing_;
    keepNumbers = ownNumbers;
    factsFor = factsSeconds;
    keptModeBits = specialModeBits == SpecialModeBits::dropped ? mode_t{0777} : mode_t{07777};
    char program[] = "kelvarin-pass";
    char* arguments[] = {program, nullptr};
    fuse_args args = FUSE_ARGS_INIT(1, arguments);
    const fuse_operations operations = passThrough();
    auto* fuse = ::fuse_new(&args, &operations, sizeof operations, nullptr);
    const std::string served = "/dev/fd/" + std::to_string(device);
    if (!fuse || ::fuse_mount(fuse, served.c_str()) != 0) {
        failure_ = "libfuse could not serve the mount";
        ::umount2(mountPoint.c_str(), MNT_DETACH);
        ::close(device);
        return;
    }
    fuse_ = fuse;
    server_ = std::thread([fuse] { ::fuse_loop(fuse); });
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
        // Unmounting ends the connection, which ends the serving loop.
        ::umount2(mountPoint_.c_str(), MNT_DETACH);
        ::fuse_exit(static_cast<fuse*>(fuse_));
        server_.join();
    }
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
