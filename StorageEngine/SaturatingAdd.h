#pragma once

#include <cstdint>
#include <limits>

namespace kelvarin {

// Byte sums stop at the ends of the signed 64-bit range instead of wrapping: a few sparse files
// of several exabytes each (tmpfs, xfs, btrfs allow them) would otherwise turn totals negative.
constexpr std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

} // namespace kelvarin
