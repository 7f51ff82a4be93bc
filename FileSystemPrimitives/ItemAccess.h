#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace kelvarin {

// What the disk says of an item's use: its last access (absent on a mount that keeps none, such
// as one mounted noatime), whether it has other hard links and whether it is a folder.
struct ItemAccess {
    std::optional<std::chrono::system_clock::time_point> lastAccess;
    bool hasHardLinks = false;
    bool isDirectory = false;

    // Never follows a final link, never opens the content. None when the item cannot be read.
    // Reads the disk: never on the main thread.
    static std::optional<ItemAccess> read(const std::string& path);

    friend bool operator==(const ItemAccess&, const ItemAccess&) = default;
};

} // namespace kelvarin
