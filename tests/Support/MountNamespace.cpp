/*
 * Gives a test child its own mount namespace, and offers helpers for mounting and for asking what
 * the kernel supports. The set-up step runs first in the child and takes the user namespace route
 * only when a plain unshare is refused.
 */
#include "tests/Support/MountNamespace.h"

#include "tests/Support/TempTree.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace kelvarin::test {

bool writeWhole(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A short write counts as failure and is not continued, since the kernel takes an id map in
    // one write only.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

namespace {

// A user namespace in which this user is root, and a mount namespace it owns.
bool enterUserNamespace() {
    // Read before unshare: in the new namespace these ids show as the overflow id until the maps
    // are written.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    // An unprivileged process may write gid_map only after setgroups is denied. For uid 1000 the
    // uid map reads "0 1000 1".
    return ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && writeWhole("/proc/self/setgroups", "deny") &&
           writeWhole("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           writeWhole("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

} // namespace

int runWithOwnMounts(const std::function<int()>& body, std::chrono::milliseconds limit,
                     std::source_location where) {
    return runInChild(
        [] {
            if (::unshare(CLONE_NEWNS) != 0 && !enterUserNamespace())
                return cannotMount;
            // Nothing mounted here reaches the namespace the tests run in.
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return cannotMount;
            return 0;
        },
        body, limit, where);
}

bool kernelTellsMountsApart() {
    struct statx root {};
    // A kernel that does not know the bit may still succeed, so the returned mask decides.
    return ::statx(AT_FDCWD, "/", 0, neverReusedMountNumber, &root) == 0 &&
           (root.stx_mask & neverReusedMountNumber) != 0;
}

bool mountTmpfs(const std::filesystem::path& mountPoint) {
    return ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=4m") == 0;
}

} // namespace kelvarin::test
