#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelvarin {

// The facts of a listed file that the scan tree does not hold, read lazily from the disk.
struct LargeFileMetadata {
    // The access time, when the file's mount keeps one (not with noatime; relatime keeps it to
    // the day, enough for ages of months).
    std::optional<std::chrono::system_clock::time_point> lastOpened;
    // Linux has no cloud-only items: true only when the file cannot be read at all (gone or
    // unreadable), which keeps such a file from being offered.
    bool isCloud = false;
    bool hasHardLinks = false;

    using Reader = std::function<LargeFileMetadata(const std::string& path)>;
    using Batch = std::unordered_map<std::string, LargeFileMetadata>;

    // Never follows a final link and never fails. Any thread; never the main thread.
    static LargeFileMetadata read(const std::string& path);

    // Reads `paths` in order, `batchSize` at a time, and hands each batch to `deliver` as it is
    // read; a path met twice in a batch keeps its first reading. Stops before a batch once `stop`
    // is requested.
    static void load(const std::vector<std::string>& paths, const Reader& reader, std::size_t batchSize,
                     std::stop_token stop, const std::function<void(Batch)>& deliver);

    friend bool operator==(const LargeFileMetadata&, const LargeFileMetadata&) = default;
};

} // namespace kelvarin
