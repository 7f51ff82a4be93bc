/*
 * Finds an application icon by walking the size folders of a hicolor tree and keeping the best
 * match so far. Folder listings come from a cache shared by all threads, checked against the
 * folder's status on each call, so a repeated lookup opens the folders but seldom reads them.
 * Listings are sorted, which makes the choice between equal candidates the same each time.
 */
#include "Features/HUD/HicolorIcons.h"

#include "FileSystemPrimitives/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace kelvarin::HicolorIcons {

namespace {

std::vector<std::string> readFolderNames(int fd) {
    std::vector<std::string> names;
    // closedir() closes the descriptor it was given, so the stream gets a duplicate and the caller
    // keeps its own.
    DIR* dir = ::fdopendir(::dup(fd));
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(dir);
    std::ranges::sort(names);
    return names;
}

// The sorted names in a folder. Every icon of a list looks through the same few icon folders: each
// listing is kept and read again only when the folder changed (its change time, inode or device).
std::shared_ptr<const std::vector<std::string>> folderNames(const std::string& folder) {
    struct Listing {
        dev_t device;
        ino_t inode;
        timespec changed;
        // Whether the folder had been unchanged long enough, when it was read, for its change time
        // to be relied on.
        bool settled;
        std::shared_ptr<const std::vector<std::string>> names;
    };
    static std::mutex mutex;
    static auto* const listings = new std::unordered_map<std::string, Listing>;
    const UniqueFd fd(retryOnInterrupt(
        [&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
    struct stat status {};
    // A folder that can't be opened gives an empty list, never null, and isn't cached.
    if (!fd || ::fstat(fd.get(), &status) != 0)
        return std::make_shared<const std::vector<std::string>>();
    const auto same = [&](const Listing& listing) {
        return listing.settled && listing.device == status.st_dev && listing.inode == status.st_ino &&
               listing.changed.tv_sec == status.st_ctim.tv_sec &&
               listing.changed.tv_nsec == status.st_ctim.tv_nsec;
    };
    {
        std::lock_guard lock(mutex);
        if (const auto found = listings->find(folder); found != listings->end() && same(found->second))
            return found->second.names;
    }
    // Read without the lock, so a slow folder doesn't hold up other threads; two may read the same
    // one, and the later store wins.
    auto names = std::make_shared<const std::vector<std::string>>(readFolderNames(fd.get()));
    std::lock_guard lock(mutex);
    // Lists already handed out survive the clearing, as callers share their ownership.
    if (listings->size() > 256)
        listings->clear();
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // A second change within the same clock tick would leave the same change time. A folder
    // changed at second 100 and read at 101 is therefore read again next time; read at 102, it is
    // kept.
    const bool settled = now.tv_sec >= status.st_ctim.tv_sec + 2;
    (*listings)[folder] = Listing{status.st_dev, status.st_ino, status.st_ctim, settled, names};
    return names;
}

} // namespace

int folderSide(std::string_view name) {
    int side = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), side);
    // "symbolic" has no digits, "-16" is negative and an overflowing number is an error: all give
    // 0.
    return error == std::errc() && end != name.data() && side > 0 ? side : 0;
}

std::string bestIcon(const std::string& hicolor, const std::function<bool(const std::string&)>& matches,
                     int side) {
    std::string best;
    int bestSide = 0;
    const auto better = [&](int candidate) {
        if (best.empty())
            return true;
        // For a side of 32 with 16, 24, 48 and 64 on offer, 24 replaces 16 and then stays; for 12,
        // the first above it, 16, stays. Equal sizes don't replace, so "48x48" wins over
        // "48x48@2".
        const bool fits = candidate <= side, bestFits = bestSide <= side;
        if (fits != bestFits)
            return fits;
        return fits ? candidate > bestSide : candidate < bestSide;
    };
    const auto sizes = folderNames(hicolor);
    for (const std::string& size : *sizes) {
        const int candidateSide = size == "scalable" ? side : folderSide(size);
        if (candidateSide <= 0 || !better(candidateSide))
            continue;
        const std::string apps = hicolor + "/" + size + "/apps";
        const auto names = folderNames(apps);
        for (const std::string& name : *names) {
            if (matches(name)) {
                best = apps + "/" + name;
                bestSide = candidateSide;
                break;
            }
        }
    }
    return best;
}

} // namespace kelvarin::HicolorIcons
