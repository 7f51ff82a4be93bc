/*
 * Reads whole files into memory under a size limit and writes whole buffers out. The by-name
 * readers open and check the file, then share one read loop with callers that bring their own
 * descriptor; they reduce its errno to an empty result.
 */
#include "FileSystemPrimitives/WholeFile.h"

#include "FileSystemPrimitives/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace kelvarin::WholeFile {

std::optional<std::string> readRegular(int folder, const char* name, std::size_t limit, FinalLink link) {
    const int flags =
        O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (link == FinalLink::refused ? O_NOFOLLOW : 0);
    const UniqueFd fd(retryOnInterrupt([&] { return ::openat(folder, name, flags); }));
    struct stat info {};
    // Checking the open descriptor, not the name, ties the check to the very file that is read.
    // The size test only refuses early; readToEnd enforces the limit.
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::size_t>(info.st_size) > limit)
        return std::nullopt;
    auto text = readToEnd(fd.get(), limit);
    if (!text)
        return std::nullopt;
    return std::move(*text);
}

std::optional<std::string> read(int folder, const char* name) {
    return readRegular(folder, name, defaultLimit);
}

std::expected<std::string, int> readToEnd(int fd, std::size_t limit) {
    std::string text;
    char chunk[16 * 1024];
    // Text of exactly `limit` bytes still gets one more read, which must find the end; a further
    // byte makes it EFBIG.
    while (text.size() <= limit) {
        const ssize_t n = retryOnInterrupt([&] { return ::read(fd, chunk, sizeof chunk); });
        if (n < 0)
            return std::unexpected(errno);
        if (n == 0)
            return text;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    return std::unexpected(EFBIG);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = retryOnInterrupt([&] { return ::write(fd, bytes.data(), bytes.size()); });
        if (n <= 0) {
            // A write of nothing sets no errno, so one is supplied here.
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace kelvarin::WholeFile
