#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace kelvarin {

// One file that may have a twin, as the scan recorded it: nothing here was read from the disk.
struct DuplicateFile {
    std::string path;
    std::int64_t size = 0;      // logical bytes
    std::int64_t allocated = 0; // bytes on disk
    std::chrono::sys_seconds modified{};
    bool mayShareBlocks = false;

    friend bool operator==(const DuplicateFile&, const DuplicateFile&) = default;
};

} // namespace kelvarin

template <> struct std::hash<kelvarin::DuplicateFile> {
    std::size_t operator()(const kelvarin::DuplicateFile& file) const noexcept {
        std::size_t h = std::hash<std::string>{}(file.path);
        h = h * 31 + std::hash<std::int64_t>{}(file.size);
        h = h * 31 + std::hash<std::int64_t>{}(file.allocated);
        h = h * 31 + std::hash<std::int64_t>{}(file.modified.time_since_epoch().count());
        return h * 31 + (file.mayShareBlocks ? 1 : 0);
    }
};
