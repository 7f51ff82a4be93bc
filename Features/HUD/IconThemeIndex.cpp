#include "Features/HUD/IconThemeIndex.h"

#include "FileSystemPrimitives/UniqueFd.h"
#include "FileSystemPrimitives/WholeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

namespace kelvarin::IconThemeIndex {

namespace {

// Whether nothing at all is at `name` (relative to `folder`), through links as Qt looks.
bool isAbsent(int folder, const std::string& name) {
    struct stat facts {};
    return ::fstatat(folder, name.c_str(), &facts, 0) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

bool themeIsUsable(int folder, const std::string& theme) {
    const std::string index = theme + "/index.theme";
    if (!isAbsent(folder, index) &&
        !WholeFile::readRegular(folder, index.c_str(), indexLimit, WholeFile::FinalLink::followed))
        return false;
    // Qt maps the cache whole; only its kind matters here.
    const std::string cache = theme + "/icon-theme.cache";
    struct stat facts {};
    return isAbsent(folder, cache) ||
           (::fstatat(folder, cache.c_str(), &facts, 0) == 0 && S_ISREG(facts.st_mode));
}

} // namespace

bool isUsable(const std::string& folder) {
    UniqueFd opened(retryOnInterrupt(
        [&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC); }));
    // Nothing there that Qt could enter either.
    if (!opened)
        return errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
    const FolderStream listing = openFolderStream(std::move(opened));
    if (!listing)
        return false;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && !themeIsUsable(::dirfd(listing.get()), name))
            return false;
    }
    return true;
}

} // namespace kelvarin::IconThemeIndex
