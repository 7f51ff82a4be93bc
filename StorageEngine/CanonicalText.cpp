/*
 * Normalizes valid UTF-8 to NFC through ICU and compares texts by the result. equivalent first
 * tries the answers that need no normalizing, then builds a key for both sides; when ICU reports a
 * failure, key returns the input bytes unchanged.
 */
#include "StorageEngine/CanonicalText.h"

#include "StorageEngine/Utf8Repair.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>

namespace kelvarin::CanonicalText {

bool isAscii(std::string_view bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

std::string key(std::string_view bytes) {
    if (isAscii(bytes) || !isValidUtf8(bytes))
        return std::string(bytes);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || nfc == nullptr)
        return std::string(bytes);
    std::string out;
    icu::StringByteSink<std::string> sink(&out);
    nfc->normalizeUTF8(0, icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())), sink, nullptr,
                       status);
    if (U_FAILURE(status))
        return std::string(bytes);
    return out;
}

bool equivalent(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    // ASCII is already in NFC, so two ASCII texts with different bytes cannot become equal.
    if (isAscii(a) && isAscii(b))
        return false;
    return key(a) == key(b);
}

} // namespace kelvarin::CanonicalText
