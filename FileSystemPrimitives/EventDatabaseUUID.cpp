/*
 * Builds a random version 4 UUID from the kernel's random source and prints it as uppercase hex in
 * the 8-4-4-4-12 grouping.
 */
#include "FileSystemPrimitives/EventDatabaseUUID.h"

#include "FileSystemPrimitives/UniqueFd.h"

#include <sys/random.h>

#include <cstddef>
#include <random>

namespace kelvarin {

EventDatabaseUUID EventDatabaseUUID::random() {
    EventDatabaseUUID uuid;
    std::size_t filled = 0;
    // A call may return fewer bytes than asked, so each round goes on after those already filled.
    while (filled < uuid.bytes.size()) {
        const ssize_t got = retryOnInterrupt(
            [&] { return ::getrandom(uuid.bytes.data() + filled, uuid.bytes.size() - filled, 0); });
        if (got <= 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled < uuid.bytes.size()) {
        // getrandom cannot fail for 16 bytes once the pool is ready; keep a usable value regardless.
        std::random_device device;
        for (auto& byte : uuid.bytes)
            byte = static_cast<std::uint8_t>(device());
    }
    // The high four bits of byte 6 become the version, so 0xAB turns into 0x4B; the top two bits
    // of byte 8 become the variant, so 0xFF turns into 0xBF.
    uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | 0x40);
    uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | 0x80);
    return uuid;
}

std::string EventDatabaseUUID::text() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    // 16 bytes give 32 digits, and four hyphens make 36.
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.push_back('-');
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0x0F]);
    }
    return out;
}

} // namespace kelvarin
