#include "tests/Support/TempTree.h"

#include "FileSystemPrimitives/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace kelvarin::test {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

void ensureParent(const fs::path& path) {
    fs::create_directories(path.parent_path());
}

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
};

Identity identityOf(const struct stat& facts) {
    return {facts.st_dev, facts.st_ino};
}

bool lookAt(int folder, const char* name, struct stat& facts) {
    return ::fstatat(folder, name, &facts, AT_SYMLINK_NOFOLLOW) == 0;
}

// Straight to the kernel: a test's stand-in for unlinkat (ChosenLinkFaults) must not see the
// support's own removals.
void removeName(int folder, const char* name, int flags) {
    ::syscall(SYS_unlinkat, folder, name, flags);
}

// Opens the folder `name` in `parent`, the very one `seen` describes, never through a link. A
// folder of this user's own that refuses its owner is opened to them first, through a descriptor
// that holds it; root needs no such change.
UniqueFd openSeenFolder(int parent, const char* name, const struct stat& seen) {
    UniqueFd held(::openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat facts {};
    if (!held || ::fstat(held.get(), &facts) != 0 || identityOf(facts) != identityOf(seen))
        return {};
    const uid_t self = ::geteuid();
    if (self != 0 && facts.st_uid == self && (facts.st_mode & S_IRWXU) != S_IRWXU)
        ::chmod(("/proc/self/fd/" + std::to_string(held.get())).c_str(), S_IRWXU);
    return UniqueFd(::openat(held.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

std::vector<std::string> namesIn(int folder) {
    std::vector<std::string> names;
    const FolderStream stream =
        openFolderStream(UniqueFd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!stream)
        return names;
    while (const dirent* entry = ::readdir(stream.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    return names;
}

// Removes what the folder `top` holds, holding one folder at a time and climbing back through
// "..", checked against the folder it came down from, so a tree deeper than the descriptor limit
// goes too. It never follows a link, never enters another file system, and leaves what it cannot
// remove.
void emptyFolder(UniqueFd top) {
    struct Level {
        std::string name;
        Identity identity;
        std::vector<std::string> folders;
    };
    struct stat topFacts {};
    if (::fstat(top.get(), &topFacts) != 0)
        return;
    const dev_t device = topFacts.st_dev;
    UniqueFd current = std::move(top);
    std::vector<Level> levels;
    const auto enter = [&](std::string name, const struct stat& seen) {
        Level level{std::move(name), identityOf(seen), {}};
        for (std::string& entry : namesIn(current.get())) {
            struct stat facts {};
            if (!lookAt(current.get(), entry.c_str(), facts))
                continue;
            if (!S_ISDIR(facts.st_mode))
                removeName(current.get(), entry.c_str(), 0);
            else if (facts.st_dev == device)
                level.folders.push_back(std::move(entry));
        }
        levels.push_back(std::move(level));
    };
    enter("", topFacts);
    while (!levels.empty()) {
        if (!levels.back().folders.empty()) {
            const std::string name = std::move(levels.back().folders.back());
            levels.back().folders.pop_back();
            struct stat seen {};
            if (!lookAt(current.get(), name.c_str(), seen) || !S_ISDIR(seen.st_mode) || seen.st_dev != device)
                continue;
            UniqueFd below = openSeenFolder(current.get(), name.c_str(), seen);
            if (!below)
                continue;
            current = std::move(below);
            enter(name, seen);
            continue;
        }
        if (levels.size() == 1)
            return;
        UniqueFd above(::openat(current.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat facts {};
        if (!above || ::fstat(above.get(), &facts) != 0 ||
            identityOf(facts) != levels[levels.size() - 2].identity)
            return;
        const Level done = std::move(levels.back());
        levels.pop_back();
        current = std::move(above);
        if (lookAt(current.get(), done.name.c_str(), facts) && identityOf(facts) == done.identity)
            removeName(current.get(), done.name.c_str(), AT_REMOVEDIR);
    }
}

// Removes `folder` with all it holds while that name is still a folder of this user's own on its
// parent's file system. A name in a shared folder such as /tmp may hold another user's folder or
// link once the test's own is gone: that is left alone.
void removeOwnFolder(const fs::path& folder) {
    const UniqueFd parent(::open(folder.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::string name = folder.filename().string();
    struct stat parentFacts {};
    struct stat seen {};
    if (!parent || ::fstat(parent.get(), &parentFacts) != 0 || !lookAt(parent.get(), name.c_str(), seen) ||
        !S_ISDIR(seen.st_mode) || seen.st_uid != ::geteuid() || seen.st_dev != parentFacts.st_dev)
        return;
    UniqueFd top = openSeenFolder(parent.get(), name.c_str(), seen);
    if (!top)
        return;
    emptyFolder(std::move(top));
    struct stat now {};
    if (lookAt(parent.get(), name.c_str(), now) && identityOf(now) == identityOf(seen))
        removeName(parent.get(), name.c_str(), AT_REMOVEDIR);
}

} // namespace

fs::path temporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return (tmp != nullptr && *tmp != '\0') ? fs::path(tmp) : fs::path("/tmp");
}

namespace {

// Set to the home a test program made, for the programs it starts: they keep it.
constexpr const char* ownHomeVariable = "KELVARIN_TESTS_HOME";

// A new folder in `parent` named `prefix`, this process's id and a unique ending; empty when it
// cannot be made. The id keeps the names of two programs apart however their endings fall.
fs::path makeUniqueFolder(const fs::path& parent, std::string_view prefix) {
    const std::string pattern =
        (parent / (std::string(prefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return ::mkdtemp(buffer.data()) != nullptr ? fs::path(buffer.data()) : fs::path();
}

// The watcher is this very program started again with this variable set: it reads one folder per
// line until every holder of the other end has ended, then removes those still there, through
// descriptors: only names the tests make, and only folders of this user's own.
constexpr const char* watcherVariable = "KELVARIN_TESTS_WATCHER";
constexpr int watcherInput = 3;

[[noreturn]] void runWatcher() {
    // The first process ends at once, so the watcher is nobody's child here and a time-out that
    // ends the test program's process tree leaves it be.
    if (const pid_t watcher = ::fork(); watcher != 0)
        ::_exit(watcher < 0 ? 1 : 0);
    std::string lines;
    char buffer[4096];
    for (;;) {
        const ssize_t n = retryOnInterrupt([&] { return ::read(watcherInput, buffer, sizeof buffer); });
        if (n <= 0)
            break;
        lines.append(buffer, static_cast<std::size_t>(n));
    }
    for (std::size_t start = 0, end = 0; (end = lines.find('\n', start)) != std::string::npos;
         start = end + 1) {
        const fs::path folder = lines.substr(start, end - start);
        const std::string name = folder.filename().string();
        if (name.starts_with("kelvarin-test-") || name.starts_with("kelvarin-tests-home-"))
            removeOwnFolder(folder);
    }
    ::_exit(0);
}

struct Watcher {
    std::mutex lock;
    int fd = -1;
    // What the descriptor is: a child forked from here may have closed it and reused its number.
    dev_t device = 0;
    ino_t inode = 0;
};

bool isWatcher(const Watcher& watcher) {
    struct stat facts {};
    return watcher.fd >= 0 && ::fstat(watcher.fd, &facts) == 0 && facts.st_dev == watcher.device &&
           facts.st_ino == watcher.inode;
}

void startWatcher(Watcher& watcher) {
    watcher.fd = -1;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int standard : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, standard, "/dev/null", O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[0], watcherInput);
    posix_spawn_file_actions_addclosefrom_np(&actions, watcherInput + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Apart from the tests' process group: a signal to it (an interrupt at the terminal) is not
    // for the watcher.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    char name[] = "kelvarin-tests-watcher";
    char* argv[] = {name, nullptr};
    std::string variable = std::string(watcherVariable) + "=1";
    char* envp[] = {variable.data(), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, argv, envp);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
    struct stat facts {};
    if (spawned != 0 || ::fstat(ends[1], &facts) != 0) {
        ::close(ends[1]);
        return;
    }
    // The first process ends as soon as the watcher runs; a program that ignores SIGCHLD has it
    // reaped already.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    watcher.fd = ends[1];
    watcher.device = facts.st_dev;
    watcher.inode = facts.st_ino;
}

} // namespace

// Whatever the tester's environment holds, each program starts in a home of its own. Named in the
// link of every program that links the test support (tests/CMakeLists.txt), so a program that uses
// nothing else of this file starts so too.
extern "C" __attribute__((constructor(101))) void kelvarinTestsStartInAHomeOfItsOwn() {
    if (std::getenv(watcherVariable) != nullptr)
        runWatcher();
    if (const char* given = std::getenv(ownHomeVariable); given != nullptr && *given != '\0')
        return;
    const fs::path home = makeUniqueFolder(temporaryFolder(), "kelvarin-tests-home-");
    if (home.empty())
        return;
    removeWhenProgramEnds(home);
    ::chmod(home.c_str(), 0755);
    const fs::path runtime = home / "run";
    ::mkdir(runtime.c_str(), 0700);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    for (const char* base : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        ::unsetenv(base);
    // Mesa's shader cache follows the home the user database gives, not HOME, where no cache
    // folder is set: it goes into this home too.
    ::setenv("MESA_SHADER_CACHE_DIR", (home / ".cache").c_str(), 1);
    ::setenv(ownHomeVariable, home.c_str(), 1);
}

void removeWhenProgramEnds(const fs::path& folder) {
    static Watcher watcher;
    const std::lock_guard hold(watcher.lock);
    if (!isWatcher(watcher))
        startWatcher(watcher);
    if (watcher.fd < 0)
        return;
    const std::string line = folder.string() + '\n';
    for (std::size_t sent = 0; sent < line.size();) {
        // MSG_NOSIGNAL: a watcher that is gone costs the removal, never the test program.
        const ssize_t n = ::send(watcher.fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

void removeByAWatcherOfItsOwn(const std::vector<fs::path>& folders, std::source_location where) {
    Watcher watcher;
    startWatcher(watcher);
    const UniqueFd end(watcher.fd);
    if (!end)
        fail("starting a watcher");
    std::string lines;
    for (const fs::path& folder : folders)
        lines += folder.string() + '\n';
    if (::send(end.get(), lines.data(), lines.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(lines.size()))
        fail("telling the watcher");
    // The watcher sees the end of its list, removes, and ends: its end of the pair closes with it.
    ::shutdown(end.get(), SHUT_WR);
    const auto deadline = std::chrono::steady_clock::now() + waitLimit;
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ended{.fd = end.get(), .events = POLLIN, .revents = 0};
        if (left <= std::chrono::milliseconds(0) || ::poll(&ended, 1, static_cast<int>(left.count())) == 0) {
            ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
                << "the watcher had not ended after " << waitLimit.count() << " ms";
            return;
        }
        char ignored = 0;
        if (ended.revents != 0 && ::read(end.get(), &ignored, 1) <= 0)
            return;
    }
}

TempTree::TempTree() : TempTree(temporaryFolder()) {}

TempTree::TempTree(const fs::path& parent) {
    root_ = makeUniqueFolder(parent, "kelvarin-test-");
    if (root_.empty())
        fail("mkdtemp in " + parent.string());
    // One made inside another test's tree (by a child test, which may end first) goes with that
    // tree, whose maker may still read it.
    if (std::ranges::none_of(
            parent, [](const fs::path& part) { return part.string().starts_with("kelvarin-test-"); }))
        removeWhenProgramEnds(root_);
    // Readable by the unprivileged user of permission tests.
    ::chmod(root_.c_str(), 0755);
}

TempTree::~TempTree() {
    removeOwnFolder(root_);
}

fs::path TempTree::path(std::string_view relative) const {
    return root_ / fs::path(relative);
}

fs::path TempTree::folder(std::string_view relative, mode_t mode) {
    const auto full = path(relative);
    fs::create_directories(full);
    ::chmod(full.c_str(), mode);
    return full;
}

fs::path TempTree::file(std::string_view relative, std::uint64_t size, char fill) {
    const auto full = path(relative);
    ensureParent(full);
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    if (!out)
        fail("create " + full.string());
    std::string chunk(64 * 1024, fill);
    while (size > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, chunk.size()));
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        size -= n;
    }
    return full;
}

fs::path TempTree::text(std::string_view relative, std::string_view contents) {
    const auto full = path(relative);
    ensureParent(full);
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    return full;
}

fs::path TempTree::sparseFile(std::string_view relative, std::uint64_t size) {
    const auto full = path(relative);
    ensureParent(full);
    const int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("create " + full.string());
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        ::close(fd);
        fail("truncate " + full.string());
    }
    ::close(fd);
    return full;
}

fs::path TempTree::hardLink(std::string_view existing, std::string_view relative) {
    const auto full = path(relative);
    ensureParent(full);
    if (::link(path(existing).c_str(), full.c_str()) != 0)
        fail("link " + full.string());
    return full;
}

fs::path TempTree::symlink(std::string_view target, std::string_view relative) {
    const auto full = path(relative);
    ensureParent(full);
    const std::string targetText(target);
    if (::symlink(targetText.c_str(), full.c_str()) != 0)
        fail("symlink " + full.string());
    return full;
}

fs::path TempTree::fifo(std::string_view relative) {
    const auto full = path(relative);
    ensureParent(full);
    if (::mkfifo(full.c_str(), 0644) != 0)
        fail("mkfifo " + full.string());
    return full;
}

fs::path TempTree::unreadableFolder(std::string_view relative) {
    return folder(relative, 0000);
}

void TempTree::setModificationTime(std::string_view relative, std::int64_t unixSeconds) {
    const auto full = path(relative);
    struct timespec times[2] = {{static_cast<time_t>(unixSeconds), 0}, {static_cast<time_t>(unixSeconds), 0}};
    if (::utimensat(AT_FDCWD, full.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        fail("utimensat " + full.string());
}

DeepChain::DeepChain(const fs::path& parent, int levels, std::string component)
    : parent_(parent), levels_(levels), component_(std::move(component)) {
    int current = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (current < 0)
        fail("open " + parent.string());
    for (int i = 0; i < levels_; ++i) {
        if (::mkdirat(current, component_.c_str(), 0755) != 0 && errno != EEXIST)
            fail("mkdirat");
        const int next =
            ::openat(current, component_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(current);
        if (next < 0)
            fail("openat");
        current = next;
    }
    const int leaf = ::openat(current, "leaf", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (leaf >= 0)
        ::close(leaf);
    ::close(current);
}

DeepChain::~DeepChain() {
    // One descriptor every `stride` levels, with `stride` levels' relative path under PATH_MAX;
    // each stretch is then removed from the bottom up by relative paths.
    const std::size_t stride = std::max<std::size_t>(1, (PATH_MAX - 16) / (component_.size() + 1));
    const auto relative = [this](std::size_t count) {
        std::string path;
        for (std::size_t i = 0; i < count; ++i)
            path += (i == 0 ? "" : "/") + component_;
        return path;
    };
    const auto levels = static_cast<std::size_t>(levels_);
    std::vector<int> checkpoints{::open(parent_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (checkpoints.back() < 0)
        return;
    while ((checkpoints.size()) * stride < levels) {
        const int next = ::openat(checkpoints.back(), relative(stride).c_str(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            break;
        checkpoints.push_back(next);
    }
    for (std::size_t k = checkpoints.size(); k-- > 0;) {
        const std::size_t below = std::min(stride, levels - k * stride);
        if (k + 1 == checkpoints.size())
            ::unlinkat(checkpoints[k], (relative(below) + "/leaf").c_str(), 0);
        for (std::size_t n = below; n > 0; --n)
            ::unlinkat(checkpoints[k], relative(n).c_str(), AT_REMOVEDIR);
        ::close(checkpoints[k]);
    }
}

std::string DeepChain::path() const {
    std::string path = parent_.string();
    path.reserve(path.size() + static_cast<std::size_t>(levels_) * (component_.size() + 1));
    for (int i = 0; i < levels_; ++i)
        path += "/" + component_;
    return path;
}

uid_t unprivilegedUid() {
    if (const passwd* pw = ::getpwnam("nobody"))
        return pw->pw_uid;
    return 65534;
}

gid_t unprivilegedGid() {
    if (const passwd* pw = ::getpwnam("nobody"))
        return pw->pw_gid;
    return 65534;
}

namespace {

// Forks a child that runs `prepare` and then `body`; its exit status is theirs.
pid_t startChild(const std::function<int()>& prepare, const std::function<int()>& body) {
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
        if (const int refused = prepare(); refused != 0)
            ::_exit(refused);
        // The child ends with the thread that waits for it, so a test program ended by its time
        // limit leaves none behind. Set after `prepare`, since a change of user clears it.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(125);
        int status = 123;
        try {
            status = body();
        } catch (...) {
            status = 124;
        }
        ::_exit(status);
    }
    return pid;
}

int exitStatus(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// The child's exit status once it has ended, or nothing when it has not by `deadline`.
std::optional<int> waitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    // Woken the moment the child ends where the kernel hands out process descriptors, else looked
    // at again every few milliseconds.
    const UniqueFd ending(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return exitStatus(status);
        if (ended < 0 && errno != EINTR)
            fail("waitpid");
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds(0))
            return std::nullopt;
        const int wait =
            static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), ending ? 1000 : 10));
        pollfd handle{.fd = ending.get(), .events = POLLIN, .revents = 0};
        ::poll(&handle, ending ? 1 : 0, wait);
    }
}

// Ends the child and waits for it; SIGKILL ends even a wait on a dead file system.
void endChild(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

int waitForChild(pid_t pid, std::chrono::milliseconds limit, std::source_location where) {
    if (const auto status = waitUntil(pid, std::chrono::steady_clock::now() + limit))
        return *status;
    const std::string threads = describeThreads(pid);
    // Said on the standard error too: in a child the failure below reaches no report of its own.
    std::fprintf(stderr, "%s:%u: the child process %d was still running after %lld ms:%s\n",
                 where.file_name(), where.line(), static_cast<int>(pid),
                 static_cast<long long>(limit.count()), threads.c_str());
    endChild(pid);
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
        << "the child process was still running after " << limit.count() << " ms; it waited in:" << threads;
    return 128 + SIGALRM;
}

std::string firstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

std::string describeThreads(pid_t pid) {
    std::string description;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        // The kernel function it sleeps in, and the system call it made (its number first).
        const std::string call = firstLine(task.path() / "syscall");
        description += "\n  " + firstLine(task.path() / "comm") + " (" + task.path().filename().string() +
                       ") waits in " + firstLine(task.path() / "wchan") + ", system call " +
                       call.substr(0, call.find(' '));
    }
    return description.empty() ? "\n  (its threads could not be read)" : description;
}

int runInChild(const std::function<int()>& prepare, const std::function<int()>& body,
               std::chrono::milliseconds limit, std::source_location where) {
    return waitForChild(startChild(prepare, body), limit, where);
}

bool canDropPrivileges() {
    return ::geteuid() == 0;
}

int runAsUnprivileged(const std::function<int()>& body, std::source_location where) {
    const uid_t uid = unprivilegedUid();
    const gid_t gid = unprivilegedGid();
    return runInChild(
        [&] {
            if (::setgroups(0, nullptr) != 0 && ::geteuid() == 0)
                return 120;
            if (::setresgid(gid, gid, gid) != 0)
                return 121;
            if (::setresuid(uid, uid, uid) != 0)
                return 122;
            return 0;
        },
        body, waitLimit, where);
}

int runWithoutPrivileges(const std::function<int()>& body, std::source_location where) {
    // Any other user has no privilege to drop.
    return canDropPrivileges() ? runAsUnprivileged(body, where)
                               : runInChild([] { return 0; }, body, waitLimit, where);
}

int runWithTmpfsAt(const std::filesystem::path& mountPoint, const std::function<int()>& body,
                   std::source_location where) {
    return runInChild(
        [&] {
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=4m") != 0)
                return cannotMount;
            return 0;
        },
        body, waitLimit, where);
}

int runWithBindAt(const std::filesystem::path& source, const std::filesystem::path& mountPoint,
                  const std::function<int()>& body, std::source_location where) {
    return runInChild(
        [&] {
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(source.c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0)
                return cannotMount;
            return 0;
        },
        body, waitLimit, where);
}

DeadFuseMount::DeadFuseMount(const std::filesystem::path& mountPoint) : mountPoint_(mountPoint) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        failure_ = std::string("no mount namespace of its own: ") + std::strerror(errno);
        return;
    }
    fuse_ = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse_ < 0) {
        failure_ = std::string("/dev/fuse: ") + std::strerror(errno);
        return;
    }
    const std::string options = "fd=" + std::to_string(fuse_) +
                                ",rootmode=40000,user_id=" + std::to_string(::getuid()) +
                                ",group_id=" + std::to_string(::getgid());
    if (::mount("kelvarin-dead", mountPoint.c_str(), "fuse.kelvarin-dead", MS_NOSUID | MS_NODEV,
                options.c_str()) != 0) {
        failure_ = std::string("mounting FUSE: ") + std::strerror(errno);
        release();
        return;
    }
    mounted_ = true;
}

DeadFuseMount::~DeadFuseMount() {
    release();
    if (mounted_)
        ::umount2(mountPoint_.c_str(), MNT_DETACH);
}

void DeadFuseMount::release() {
    if (fuse_ >= 0)
        ::close(fuse_);
    fuse_ = -1;
}

int runWithDeadFuseAt(const std::filesystem::path& mountPoint, const std::function<int()>& body) {
    const pid_t pid = startChild(
        [] {
            // A child that hangs must not outlive the test: its waits on the mount end with it.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            return 0;
        },
        [&] {
            DeadFuseMount mount(mountPoint);
            if (!mount.mounted()) {
                std::fprintf(stderr, "%s\n", mount.failure().c_str());
                return cannotMount;
            }
            return body();
        });
    // A thread waiting on the mount may be in a wait only a fatal signal ends, so the parent keeps
    // the time and says where the child was before it ends it.
    if (const auto status = waitUntil(pid, std::chrono::steady_clock::now() + deadMountChildLimit))
        return *status;
    std::fprintf(stderr, "The child beside a dead mount at %s was still running after %lld s:%s\n",
                 mountPoint.c_str(), static_cast<long long>(deadMountChildLimit.count()),
                 describeThreads(pid).c_str());
    endChild(pid);
    return 128 + SIGALRM;
}

} // namespace kelvarin::test
