#include "FileSystemPrimitives/WholeFile.h"

#include "FileSystemPrimitives/UniqueFd.h"

#include <fcntl.h>
#include <unistd.h>

namespace kelvarin::WholeFile {

std::optional<std::string> read(int folder, const char* name) {
    const UniqueFd fd(
        retryOnInterrupt([&] { return ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC); }));
    if (!fd)
        return std::nullopt;
    std::string text;
    char chunk[16 * 1024];
    for (;;) {
        const ssize_t n = retryOnInterrupt([&] { return ::read(fd.get(), chunk, sizeof chunk); });
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return text;
        text.append(chunk, static_cast<std::size_t>(n));
    }
}

} // namespace kelvarin::WholeFile
