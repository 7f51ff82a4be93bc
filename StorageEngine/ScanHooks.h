#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace kelvarin {

// The knobs of a Scanner besides its configuration; every caller in the program uses the defaults.
// Tests that stop a scan part way or slow it down wrap its directory readers instead.
struct ScanHooks {
    std::chrono::nanoseconds progressInterval = std::chrono::milliseconds(100);
    // Most entries of the live preview; none means 4096, values below 1 count as 1.
    std::optional<std::int64_t> previewCapacity;

    static constexpr std::int64_t defaultPreviewCapacity = 4096;
    std::int64_t effectivePreviewCapacity() const {
        const std::int64_t capacity = previewCapacity.value_or(defaultPreviewCapacity);
        return capacity < 1 ? 1 : capacity;
    }

    friend bool operator==(const ScanHooks&, const ScanHooks&) = default;
};

} // namespace kelvarin
