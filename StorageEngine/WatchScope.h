#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// Where a scan root lives on the watched device, and the translation of paths between the scan's
// view (from "/") and the device's view (relative to its root). On Linux the root file system
// stands for the data volume and each top-level folder of it maps to itself, so a change under any
// scanned folder of that file system is watched; folders of other devices are not covered.
struct WatchScope {
    struct Firmlink {
        std::string scanPath;   // as seen from "/", starting with "/"
        std::string devicePath; // relative to the device's root, no leading or trailing "/"
        friend bool operator==(const Firmlink&, const Firmlink&) = default;
    };

    std::string scanRoot;
    dev_t device = 0;
    std::vector<Firmlink> firmlinks;
    std::vector<std::string> excluded;

    // None when the root cannot be watched (another device, or reachable through no mapping).
    static std::optional<WatchScope> make(const std::string& scanRoot, std::vector<std::string> excluded);
    // The same decision from given facts: the data volume's device, the root's own device and the
    // mappings.
    static std::optional<WatchScope> make(const std::string& scanRoot, std::vector<std::string> excluded,
                                          std::optional<dev_t> dataVolumeDevice,
                                          std::optional<dev_t> rootDevice, std::vector<Firmlink> firmlinks);
    // One identity mapping per top-level folder of "/" on the device, in name order.
    static std::vector<Firmlink> topLevelFolders(dev_t device);

    bool covers(std::string_view path) const;
    std::optional<std::string> devicePath(std::string_view path) const;
    std::optional<std::string> scanPath(std::string_view devicePath) const;
    // The covered folders that stand for a folder: itself when covered, else the covered mapped
    // folders inside it, or the scan root when the folder lies above it.
    std::vector<std::string> watchedPaths(std::string_view path) const;

    friend bool operator==(const WatchScope&, const WatchScope&) = default;
};

} // namespace kelvarin
