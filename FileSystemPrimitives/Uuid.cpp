/*
 * Makes, reads, writes and hashes 128-bit identifiers held as 16 bytes in text order. Parsing and
 * writing agree on the hyphen places, so text that parses comes back the same but for letter case.
 * Parsing accepts any version, not just the one generated here.
 */
#include "FileSystemPrimitives/Uuid.h"

#include "FileSystemPrimitives/HexDigit.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace kelvarin {

namespace {

constexpr std::array<int, 4> hyphenPositions{8, 13, 18, 23};

} // namespace

Uuid Uuid::random() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked, so each round goes on where the last one
    // stopped.
    while (filled < bytes.size()) {
        const auto got =
            retryOnInterrupt([&] { return ::getrandom(bytes.data() + filled, bytes.size() - filled, 0); });
        if (got <= 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled < bytes.size()) {
        // getrandom is available on every supported kernel; this only guards a broken sandbox.
        std::random_device device;
        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t>(device());
    }
    // Sets the version and variant bits: 0xAB in byte 6 becomes 0x4B, and 0xFF in byte 8 becomes
    // 0xBF. The other 122 bits stay random.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36)
        return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        // Every group has an even length, so a pair never straddles a hyphen, and the length check
        // keeps i + 1 inside the text.
        const int high = hexDigitValue(text[i]);
        const int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return Uuid(bytes);
}

std::string Uuid::text() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    std::size_t position = 0;
    for (const auto byte : bytes_) {
        for (const int hyphen : hyphenPositions) {
            // Four bytes bring position to 8, the hyphen makes it 9, and two more bytes reach the
            // next hyphen at 13.
            if (position == static_cast<std::size_t>(hyphen)) {
                out.push_back('-');
                ++position;
            }
        }
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0x0F]);
        position += 2;
    }
    return out;
}

} // namespace kelvarin

std::size_t std::hash<kelvarin::Uuid>::operator()(const kelvarin::Uuid& uuid) const noexcept {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    std::memcpy(&high, uuid.bytes().data(), 8);
    std::memcpy(&low, uuid.bytes().data() + 8, 8);
    // Multiplying one half keeps identifiers with two equal halves from all cancelling to zero.
    return std::hash<std::uint64_t>{}(high ^ (low * 0x9E3779B97F4A7C15ULL));
}
