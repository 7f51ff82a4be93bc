#pragma once

#include <cstddef>
#include <functional>
#include <optional>

namespace kelvarin {

// Folds one more field into a running hash; records hash their fields in declaration order.
template <class T> void hashCombine(std::size_t& seed, const T& value) {
    seed ^= std::hash<T>{}(value) + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2);
}

template <class T> void hashCombine(std::size_t& seed, const std::optional<T>& value) {
    hashCombine(seed, value.has_value());
    if (value)
        hashCombine(seed, *value);
}

} // namespace kelvarin
