/*
 * Decides whether a scan root can be watched and translates paths between the scan's view and the
 * device's view. The first make gathers the devices and the top-level folders from the system, and
 * the second judges only the facts it is given. covers is the common test: a path must lie in the
 * scan root, outside every excluded folder and under some mapping. devicePath, scanPath and
 * watchedPaths all build on it.
 */
#include "StorageEngine/WatchScope.h"

#include "FileSystemPrimitives/EventHistory.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>

namespace kelvarin {

std::vector<WatchScope::Firmlink> WatchScope::topLevelFolders(dev_t device) {
    std::vector<Firmlink> out;
    const FolderStream listing = openFolderStream(
        UniqueFd(retryOnInterrupt([] { return ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC); })));
    // A root that cannot be opened gives an empty list, with which make returns no scope.
    if (!listing)
        return out;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // The entry's own facts, as the kernel holds them: a network or FUSE mount there is not
        // asked, so one whose server no longer answers holds nothing up.
        struct statx info {};
        if (::statx(::dirfd(listing.get()), entry->d_name,
                    AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, STATX_TYPE, &info) != 0)
            continue;
        // Links are not folders of the device, and another device's folder is not watched here.
        if (!S_ISDIR(info.stx_mode) || makedev(info.stx_dev_major, info.stx_dev_minor) != device)
            continue;
        out.push_back(Firmlink{"/" + std::string(name), std::string(name)});
    }
    // readdir promises no order, and scopes compare their mappings in sequence, so sorting keeps
    // scopes with the same folders equal.
    std::ranges::sort(out, {}, &Firmlink::scanPath);
    return out;
}

std::optional<WatchScope> WatchScope::make(const std::string& scanRoot, std::vector<std::string> excluded) {
    const auto dataDevice = EventHistory::dataVolumeDevice();
    if (!dataDevice)
        return std::nullopt;
    return make(scanRoot, std::move(excluded), dataDevice, EventHistory::device(scanRoot),
                topLevelFolders(*dataDevice));
}

std::optional<WatchScope> WatchScope::make(const std::string& scanRoot, std::vector<std::string> excluded,
                                           std::optional<dev_t> dataVolumeDevice,
                                           std::optional<dev_t> rootDevice, std::vector<Firmlink> firmlinks) {
    if (!dataVolumeDevice)
        return std::nullopt;
    WatchScope scope{scanRoot, *dataVolumeDevice, std::move(firmlinks), std::move(excluded)};
    // For / the root's own device is not compared; one mapping is enough, since the mapped folders
    // are what gets watched.
    if (scanRoot == "/") {
        if (scope.firmlinks.empty())
            return std::nullopt;
        return scope;
    }
    if (!rootDevice || *rootDevice != *dataVolumeDevice)
        return std::nullopt;
    // Being on the right device is not enough: a root that is excluded or under no mapping has no
    // device path.
    if (!scope.devicePath(scanRoot))
        return std::nullopt;
    return scope;
}

bool WatchScope::covers(std::string_view path) const {
    if (!pathLiesWithin(path, scanRoot))
        return false;
    for (const auto& folder : excluded)
        if (pathLiesWithin(path, folder))
            return false;
    return std::ranges::any_of(firmlinks,
                               [&](const Firmlink& f) { return pathLiesWithin(path, f.scanPath); });
}

std::optional<std::string> WatchScope::devicePath(std::string_view path) const {
    // The root is answered before covers, because mappings of top-level folders do not contain it.
    // An empty string means the device's root, while nullopt means the path is not watched.
    if (path == "/") {
        if (scanRoot == "/")
            return std::string();
        return std::nullopt;
    }
    if (!covers(path))
        return std::nullopt;
    for (const auto& f : firmlinks) {
        if (!pathLiesWithin(path, f.scanPath))
            continue;
        std::string result = f.devicePath;
        // With /home mapped to home, /home/docs leaves docs and becomes home/docs; /home itself
        // leaves nothing and gets no trailing slash.
        const std::string_view rest = trimSlashes(path.substr(f.scanPath.size()));
        if (!rest.empty()) {
            if (!result.empty())
                result.push_back('/');
            result.append(rest);
        }
        return result;
    }
    return std::nullopt;
}

// The reverse of devicePath: home/docs becomes /home/docs again. The final covers check drops
// paths that exist on the device but lie outside the scan root or in an excluded folder.
std::optional<std::string> WatchScope::scanPath(std::string_view devicePath) const {
    const std::string_view trimmed = trimSlashes(devicePath);
    for (const auto& f : firmlinks) {
        if (!pathLiesWithin(trimmed, f.devicePath))
            continue;
        std::string result = f.scanPath;
        const std::string_view rest = trimSlashes(trimmed.substr(f.devicePath.size()));
        if (!rest.empty()) {
            if (result != "/")
                result.push_back('/');
            result.append(rest);
        }
        // Only the first mapping that holds the path counts, even when a later one would fit.
        if (covers(result))
            return result;
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<std::string> WatchScope::watchedPaths(std::string_view path) const {
    if (covers(path))
        return {std::string(path)};
    std::vector<std::string> out;
    // A folder above the scan root is represented by the scan root itself: with scan root
    // /home/docs, asking for /home gives /home/docs. In the other cases the mapped folders that
    // lie inside both the folder and the scan root are collected, so with scan root /, asking for
    // / gives each mapping that is not excluded.
    if (!pathLiesWithin(scanRoot, path) || scanRoot == "/") {
        for (const auto& f : firmlinks) {
            if (!pathLiesWithin(f.scanPath, path) || !pathLiesWithin(f.scanPath, scanRoot))
                continue;
            if (std::ranges::any_of(excluded,
                                    [&](const std::string& x) { return pathLiesWithin(f.scanPath, x); }))
                continue;
            out.push_back(f.scanPath);
        }
        return out;
    }
    if (covers(scanRoot))
        out.push_back(scanRoot);
    return out;
}

} // namespace kelvarin
