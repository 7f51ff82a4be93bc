/*
 * Checks and repairs UTF-8 through one shared step that judges the sequence at a given byte.
 * isValidUtf8 stops at the first bad sequence, while repairUtf8 copies good ones and puts a
 * replacement character for each bad part. Both move on by at least one byte per step, and empty
 * input counts as valid.
 */
#include "StorageEngine/Utf8Repair.h"

namespace kelvarin {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `i`, or 0 with `consumed` set to the maximal invalid
// subpart to replace (at least 1 byte).
std::size_t validSequenceLength(std::string_view s, std::size_t i, std::size_t& consumed) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    consumed = 1;
    if (lead < 0x80)
        return 1;
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        // The narrower second byte rules out overlong forms after E0 and F0, surrogates after ED
        // and values above U+10FFFF after F4.
        if (lead == 0xE0)
            lo = 0xA0;
        if (lead == 0xED)
            hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0)
            lo = 0x90;
        if (lead == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size())
            return 0;
        const unsigned char c = byte(i + k);
        const unsigned char low = k == 1 ? lo : 0x80;
        const unsigned char high = k == 1 ? hi : 0xBF;
        if (c < low || c > high)
            return 0;
        // For E2 82 41 this reaches 2 before 41 fails, so one replacement covers E2 82 and the 41
        // is kept.
        consumed = k + 1;
    }
    return need + 1;
}

} // namespace

bool isValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t consumed = 0;
        const std::size_t length = validSequenceLength(bytes, i, consumed);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string repairUtf8(std::string_view bytes) {
    std::string out;
    // Only a starting size: a replacement takes three bytes and may stand for one.
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t consumed = 0;
        const std::size_t length = validSequenceLength(bytes, i, consumed);
        if (length == 0) {
            out.append(replacement);
            i += consumed;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

} // namespace kelvarin
