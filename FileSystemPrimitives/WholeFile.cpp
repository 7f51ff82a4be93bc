#include "FileSystemPrimitives/WholeFile.h"

#include "FileSystemPrimitives/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvarin::WholeFile {
namespace {

// Everything up to the end, none past `limit` bytes or on a failed read.
std::optional<std::string> readToEnd(const UniqueFd& fd, std::size_t limit) {
    std::string text;
    char chunk[16 * 1024];
    while (text.size() <= limit) {
        const ssize_t n = retryOnInterrupt([&] { return ::read(fd.get(), chunk, sizeof chunk); });
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return text;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> readRegular(int folder, const char* name, std::size_t limit, FinalLink link) {
    const int flags =
        O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (link == FinalLink::refused ? O_NOFOLLOW : 0);
    const UniqueFd fd(retryOnInterrupt([&] { return ::openat(folder, name, flags); }));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::size_t>(info.st_size) > limit)
        return std::nullopt;
    return readToEnd(fd, limit);
}

std::optional<std::string> read(int folder, const char* name) {
    return readRegular(folder, name, defaultLimit);
}

} // namespace kelvarin::WholeFile
