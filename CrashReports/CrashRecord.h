#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace kelvarin {

// The one record a running program keeps for its crash: written whole, with a fixed layout, so
// the signal handler needs nothing but a prepared buffer and pwrite. The next start reads it
// back. Texts are NUL-terminated within their fields.
struct CrashRecordModule {
    std::array<char, 128> name{}; // file name of the image, no folder
    std::array<std::uint8_t, 32> buildId{};
    std::uint32_t buildIdSize = 0;
    std::uint32_t reserved = 0;
    std::uint64_t base = 0;  // load base: frame offsets are taken from here
    std::uint64_t start = 0; // lowest and one past the highest mapped address
    std::uint64_t end = 0;
};

struct CrashRecord {
    static constexpr std::array<char, 8> expectedMagic{'K', 'V', 'C', 'R', 'A', 'S', 'H', '1'};
    static constexpr std::uint32_t layoutVersion = 1;
    static constexpr std::size_t maxFrames = 128;
    static constexpr std::size_t maxModules = 384;
    enum class State : std::uint32_t { prepared = 1, crashed = 2 };

    std::array<char, 8> magic = expectedMagic;
    std::uint32_t version = layoutVersion;
    State state = State::prepared;
    std::int32_t signal = 0;
    std::int32_t code = 0;
    std::int32_t pid = 0;
    std::uint32_t frameCount = 0;
    std::uint32_t moduleCount = 0;
    std::uint32_t reserved = 0;
    std::int64_t crashedAt = 0; // seconds since the Unix epoch
    std::array<char, 32> build{};
    std::array<char, 32> shortVersion{};
    std::array<char, 128> os{};
    std::array<char, 32> arch{};
    std::array<std::uint64_t, maxFrames> frames{}; // innermost first, absolute addresses
    std::array<CrashRecordModule, maxModules> modules{};
};

static_assert(std::is_trivially_copyable_v<CrashRecord>);

// Copies `text` into a NUL-terminated field. A text too long is cut before the UTF-8 sequence the
// limit falls into, never inside it. Allocates nothing, so the signal handler may call it.
template <std::size_t N> void copyRecordText(std::array<char, N>& field, std::string_view text) {
    std::size_t size = std::min(text.size(), N - 1);
    if (size < text.size()) {
        while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
            --size;
    }
    field.fill('\0');
    std::memcpy(field.data(), text.data(), size);
}

} // namespace kelvarin
