#pragma once

#include "tests/Support/Sanitizer.h"
#include "tests/Support/WaitLimit.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin::test {

// Where tests make their files: $TMPDIR, else /tmp.
std::filesystem::path temporaryFolder();

// Every program that links this file (each test program) starts in a home of its own, made in the
// temporary folder before anything else runs: HOME is that folder, XDG_RUNTIME_DIR a private folder
// in it, and the XDG base folders of the tester's environment are unset, so each falls back to its
// place in that home. No test reads the tester's settings, caches or data, or writes beside them,
// whatever the tester's desktop sets. A program started by a test program keeps the home given to
// it; a test may still set any of these after the start.

// Removes `folder`, a folder this program made in a temporary folder, once this program and every
// child forked from it have ended, however they end (killed, aborted, or ended at once beside a
// thread still at work): a watcher started with the first folder asked for does it. What the
// program removes itself meanwhile is simply gone by then. The watcher, as a tree at its end,
// removes through descriptors, never through a link or onto another file system, and only while
// the name still holds a folder of this user's own: in a shared folder such as /tmp another user
// may have put a folder or a link of theirs at a name a test's tree left.
void removeWhenProgramEnds(const std::filesystem::path& folder);

// Removes `folders` as the watcher does once a program has ended, by a watcher of their own, and
// returns when it has ended (the test fails at `where` when it has not within waitLimit): for the
// watcher's own tests.
void removeByAWatcherOfItsOwn(const std::vector<std::filesystem::path>& folders,
                              std::source_location where = std::source_location::current());

// A temporary folder tree built by a test and removed with it, or by removeWhenProgramEnds when the
// program ends before it can be (one made inside another tree goes with that one). Paths given to
// the builders are relative to the root; every builder creates missing parent folders and returns
// the full path.
class TempTree final {
public:
    TempTree();
    explicit TempTree(const std::filesystem::path& parent);
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;
    ~TempTree();

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path path(std::string_view relative) const;

    std::filesystem::path folder(std::string_view relative, mode_t mode = 0755);
    // A regular file of `size` bytes of real data.
    std::filesystem::path file(std::string_view relative, std::uint64_t size = 0, char fill = 'x');
    std::filesystem::path text(std::string_view relative, std::string_view contents);
    // A file of `size` logical bytes with no data written (allocated size near zero).
    std::filesystem::path sparseFile(std::string_view relative, std::uint64_t size);
    std::filesystem::path hardLink(std::string_view existing, std::string_view relative);
    std::filesystem::path symlink(std::string_view target, std::string_view relative);
    std::filesystem::path fifo(std::string_view relative);
    // A folder nobody but root may list: mode 0000.
    std::filesystem::path unreadableFolder(std::string_view relative);
    void setModificationTime(std::string_view relative, std::int64_t unixSeconds);

private:
    std::filesystem::path root_;
};

// `levels` nested folders named `component` below `parent`, with an empty file "leaf" at the
// bottom, made through descriptors since the full path may pass PATH_MAX, and removed again
// holding one descriptor per PATH_MAX of depth.
class DeepChain final {
public:
    DeepChain(const std::filesystem::path& parent, int levels, std::string component = std::string(200, 'd'));
    DeepChain(const DeepChain&) = delete;
    DeepChain& operator=(const DeepChain&) = delete;
    ~DeepChain();

    const std::string& component() const { return component_; }
    // The deepest folder's path.
    std::string path() const;

private:
    std::filesystem::path parent_;
    int levels_;
    std::string component_;
};

// Forks; the child runs `prepare` (a non-zero answer is its exit status) and then `body`. Returns
// the child's exit status (or 128 + signal). A child that has not ended within `limit` is ended
// (128 + SIGALRM) after saying on the standard error where each of its threads waits, and the
// test fails at `where`, the caller's line. So do the runners below, which fork through it.
int runInChild(const std::function<int()>& prepare, const std::function<int()>& body,
               std::chrono::milliseconds limit = waitLimit,
               std::source_location where = std::source_location::current());

// Runs `body` in a forked child that has dropped to an unprivileged user ("nobody") and returns
// its exit status (or 128 + signal). Permission cases need it because tests run as root. Only root
// can switch users (the child ends with 121 otherwise): a case that uses it skips unless
// canDropPrivileges(), with needsAnotherUserReason.
int runAsUnprivileged(const std::function<int()>& body,
                      std::source_location where = std::source_location::current());
bool canDropPrivileges();
inline constexpr const char* needsAnotherUserReason =
    "needs root, to act on the test's files as a user who does not own them";
// Runs `body` in a forked child without root's power to pass permissions: as root, dropped as
// runAsUnprivileged does; as any other user, as that user. For cases whose files' modes refuse
// their owner as they refuse everyone else.
int runWithoutPrivileges(const std::function<int()>& body,
                         std::source_location where = std::source_location::current());

// Runs `body` in a forked child with a private mount namespace and a small tmpfs mounted on
// `mountPoint` (an existing folder); the mount dies with the child. Returns the child's exit
// status as runAsUnprivileged does, or `cannotMount` when the system refuses the mount.
inline constexpr int cannotMount = 77;
int runWithTmpfsAt(const std::filesystem::path& mountPoint, const std::function<int()>& body,
                   std::source_location where = std::source_location::current());
// The same with the folder `source` bind-mounted on `mountPoint` instead: needs root.
int runWithBindAt(const std::filesystem::path& source, const std::filesystem::path& mountPoint,
                  const std::function<int()>& body,
                  std::source_location where = std::source_location::current());

// A FUSE file system whose server never answers, mounted on `mountPoint` (an existing folder) in a
// mount namespace of the calling thread's own: nothing outside this process sees it, and it goes
// with the process. The kernel's first request is never read, so every call that needs the file
// system waits (in a wait a fatal signal ends) until this goes and closes the connection, which
// fails them (ENOTCONN). Needs root and /dev/fuse; threads started before it do not see the mount,
// so make it before any.
class DeadFuseMount final {
public:
    explicit DeadFuseMount(const std::filesystem::path& mountPoint);
    DeadFuseMount(const DeadFuseMount&) = delete;
    DeadFuseMount& operator=(const DeadFuseMount&) = delete;
    ~DeadFuseMount();

    bool mounted() const { return mounted_; }
    // Why it is not mounted.
    const std::string& failure() const { return failure_; }

private:
    void release();

    std::filesystem::path mountPoint_;
    int fuse_ = -1;
    bool mounted_ = false;
    std::string failure_;
};

// Runs `body` in a forked child with a DeadFuseMount on `mountPoint`, and returns its exit status as
// runAsUnprivileged does, or `cannotMount` when the system refuses the mount. A child that has not
// ended within `deadMountChildLimit` is ended (128 + SIGALRM) after saying on the standard error
// where each of its threads waits, as is one whose parent ended; a test that runs two such
// children still ends within the test program's time limit.
inline constexpr std::chrono::seconds deadMountChildLimit(underSanitizer ? 100 : 20);
int runWithDeadFuseAt(const std::filesystem::path& mountPoint, const std::function<int()>& body);

// One line per thread of the process `pid`: its name, id, the kernel function it waits in and the
// number of the system call it made; for a child that did not end in time.
std::string describeThreads(pid_t pid);

// The unprivileged user and group ids runAsUnprivileged switches to.
uid_t unprivilegedUid();
gid_t unprivilegedGid();

} // namespace kelvarin::test
