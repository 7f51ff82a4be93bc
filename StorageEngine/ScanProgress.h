#pragma once

#include "StorageEngine/ScanPreview.h"

#include <chrono>
#include <cstdint>

namespace kelvarin {

// What a running scan reports every progress interval, and once at its end.
struct ScanProgress {
    // Entries that are not folders, folded, repeated and unreadable ones included.
    std::int64_t files = 0;
    // Folders below the root.
    std::int64_t directories = 0;
    // Allocated bytes of the non-folder entries, multiply-linked files once.
    std::int64_t allocatedBytes = 0;
    std::chrono::nanoseconds elapsed{0};
    ScanPreview preview;

    friend bool operator==(const ScanProgress&, const ScanProgress&) = default;
};

} // namespace kelvarin
