#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

// A 128-bit identifier, written as upper-case hyphenated text (8-4-4-4-12).
class Uuid final {
public:
    Uuid() = default; // all zero
    explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

    // A new random (version 4) identifier from the kernel's random source.
    static Uuid random();
    // The 36-character hyphenated form, hexadecimal digits in either case; nothing else parses.
    static std::optional<Uuid> parse(std::string_view text);

    std::string text() const;
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

} // namespace kelvarin

template <> struct std::hash<kelvarin::Uuid> {
    std::size_t operator()(const kelvarin::Uuid& uuid) const noexcept;
};
