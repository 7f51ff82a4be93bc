/*
 * Holds a SHA-256 value as raw bytes, with equality, hex text and a hash so it can key unordered
 * containers.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kelvarin {

// A SHA-256 value of file content.
struct ContentDigest {
    std::array<std::uint8_t, 32> bytes{};

    friend bool operator==(const ContentDigest&, const ContentDigest&) = default;

    // Writes two lowercase digits per byte, high half first: 0xaf becomes "af", and the text is 64
    // characters long.
    std::string hex() const {
        static constexpr std::string_view digits = "0123456789abcdef";
        std::string text;
        text.reserve(bytes.size() * 2);
        for (const auto byte : bytes) {
            text.push_back(digits[byte >> 4]);
            text.push_back(digits[byte & 0xf]);
        }
        return text;
    }
};

} // namespace kelvarin

template <> struct std::hash<kelvarin::ContentDigest> {
    std::size_t operator()(const kelvarin::ContentDigest& digest) const noexcept {
        // The bytes are already uniformly distributed.
        std::size_t value = 0;
        // Folds in only as many leading bytes as std::size_t holds; equality still compares all
        // 32.
        for (std::size_t i = 0; i < sizeof value; ++i)
            value = (value << 8) | digest.bytes[i];
        return value;
    }
};
