/*
 * Defines fstatfs and poll for the whole program, passing each call on to the kernel by system
 * call and telling the calling thread's current counter about it on the way. A thread-local
 * pointer is the link between these C functions and a counter object, which sets it when
 * constructed and puts the previous one back when destroyed. Separately, a hook records the path
 * of each look, resolved the same way as the paths later asked about, so the two compare as plain
 * strings.
 */
#include "tests/Cleanup/CountedDiskLooks.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <string_view>

namespace {

thread_local kelvarin::test::CountedDiskLooks* counting = nullptr;

// Whether `fd` is a mount table of this process (/proc/<pid>/mountinfo, as /proc/self/mountinfo
// opens).
bool isMountTable(int fd) {
    std::array<char, 64> target{};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    // readlink cuts a long target without an error, so a result that fills the buffer may be
    // incomplete and counts as no match.
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
        return false;
    const std::string_view name(target.data(), static_cast<std::size_t>(length));
    return name.starts_with("/proc/") && name.ends_with("/mountinfo");
}

// `path` with its folder resolved, as a look through a held folder names it.
std::string resolved(const std::filesystem::path& path) {
    // Only the folder is resolved; the last name stays as given, so a symlink is recorded as
    // itself and not as its target.
    std::error_code error;
    const auto folder = std::filesystem::canonical(path.parent_path(), error);
    return error ? path.string() : (folder / path.filename()).string();
}

} // namespace

extern "C" int fstatfs(int fd, struct statfs* facts) noexcept {
    if (counting != nullptr)
        counting->countLook();
    return static_cast<int>(::syscall(SYS_fstatfs, fd, facts));
}

extern "C" int poll(struct pollfd* fds, nfds_t count, int timeout) noexcept {
    if (counting != nullptr) {
        // The readlink in isMountTable may change errno, so counting puts it back before the real
        // call.
        const int error = errno;
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].fd >= 0 && isMountTable(fds[i].fd))
                counting->countPoll();
        }
        errno = error;
    }
    // A timeout of 1500 becomes 1 s and 500,000,000 ns; a negative one passes null, which waits
    // without limit.
    struct timespec wait {};
    if (timeout >= 0)
        wait = {.tv_sec = timeout / 1000, .tv_nsec = static_cast<long>(timeout % 1000) * 1'000'000};
    return static_cast<int>(::syscall(SYS_ppoll, fds, count, timeout >= 0 ? &wait : nullptr, nullptr, 0));
}

namespace kelvarin::test {

// Counters nest: the inner one alone counts until it ends, so they must be destroyed in reverse
// order on the thread that made them.
CountedDiskLooks::CountedDiskLooks() : outer_(counting) {
    counting = this;
}

CountedDiskLooks::~CountedDiskLooks() {
    counting = outer_;
}

CountedFreshLooks::CountedFreshLooks()
    : hook_([this](int folder, const std::string& name) {
          std::filesystem::path path(name);
          if (path.is_relative()) {
              std::array<char, 4096> target{};
              const std::string link = folder == AT_FDCWD ? std::string("/proc/self/cwd")
                                                          : "/proc/self/fd/" + std::to_string(folder);
              const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
              if (length > 0 && static_cast<std::size_t>(length) < target.size())
                  path = std::filesystem::path(std::string(target.data(), static_cast<std::size_t>(length))) /
                         path;
          }
          paths_.push_back(resolved(path));
      }) {}

int CountedFreshLooks::at(const std::string& path) const {
    const std::string wanted = resolved(path);
    int looks = 0;
    for (const std::string& looked : paths_)
        looks += looked == wanted ? 1 : 0;
    return looks;
}

} // namespace kelvarin::test
