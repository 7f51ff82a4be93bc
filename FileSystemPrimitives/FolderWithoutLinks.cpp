#include "FileSystemPrimitives/FolderWithoutLinks.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <string_view>

namespace kelvarin {

UniqueFd openFolderWithoutLinks(const std::string& path) {
    if (!path.starts_with('/')) {
        errno = EINVAL;
        return UniqueFd();
    }
    open_how how{};
    // No O_NOFOLLOW: with it a link as the last folder opens as the link itself and fails as
    // "not a folder"; without it every link on the way, the last included, fails with ELOOP.
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    UniqueFd fd(static_cast<int>(
        retryOnInterrupt([&] { return ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how); })));
    if (fd || errno != ENOSYS)
        return fd;
    // Kernels before openat2: walk the folders one by one, refusing a link at every step.
    UniqueFd at(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string_view rest(path);
    while (at && !rest.empty()) {
        while (!rest.empty() && rest.front() == '/')
            rest.remove_prefix(1);
        const std::size_t slash = rest.find('/');
        const std::string name(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        if (name.empty())
            break;
        UniqueFd next(retryOnInterrupt(
            [&] { return ::openat(at.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
        struct stat status {};
        if (next && ::fstat(next.get(), &status) == 0 && !S_ISDIR(status.st_mode)) {
            // O_PATH with O_NOFOLLOW opens a link itself: tell it apart from a missing folder.
            errno = S_ISLNK(status.st_mode) ? ELOOP : ENOTDIR;
            next.reset();
        }
        at = std::move(next);
    }
    return at;
}

bool setFolderTimes(int folder, const timespec times[2], SetTimes setTimes) {
    if (setTimes(folder, "", times, AT_EMPTY_PATH) == 0)
        return true;
    if (errno != EINVAL)
        return false;
    const std::string link = "/proc/self/fd/" + std::to_string(folder);
    return setTimes(AT_FDCWD, link.c_str(), times, 0) == 0;
}

} // namespace kelvarin
