/*
 * Counts, cuts and matches names by user-perceived characters, and orders them through ICU
 * collation. The character operations work on the CanonicalText::key form (lastIndexOf expects its
 * caller to supply it) and accept a cut or match only at the byte offsets that boundaries lists.
 * Ordering is separate: compareNames and nameKey share one collator per thread, set up on first
 * use, and both fall back to byte order when there is none.
 */
#include "Rules/UnicodeText.h"

#include "StorageEngine/CanonicalText.h"
#include "StorageEngine/Utf8Repair.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/unistr.h>

#include <memory>
#include <string_view>
#include <vector>

namespace kelvarin::UnicodeText {

namespace {

// Byte offsets (into the UTF-8 NFC text) of every grapheme boundary, 0 and the end included.
std::vector<std::size_t> boundaries(const std::string& text) {
    std::vector<std::size_t> offsets;
    // Each byte counts as one character here, so offsets 0 to size are all boundaries; empty text
    // yields just {0}, which counts as zero characters.
    if (isPlainAscii(text) || !isValidUtf8(text)) {
        offsets.reserve(text.size() + 1);
        for (std::size_t i = 0; i <= text.size(); ++i) {
            offsets.push_back(i);
        }
        return offsets;
    }
    UErrorCode status = U_ZERO_ERROR;
    thread_local std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    const auto unicode = icu::UnicodeString::fromUTF8(text);
    iterator->setText(unicode);
    // Map UTF-16 offsets back to UTF-8 byte offsets.
    std::vector<std::size_t> utf8At(static_cast<std::size_t>(unicode.length()) + 1, 0);
    // ICU reports boundaries in UTF-16 units, so the first unit of each code point is given its
    // byte offset. For U+00E9 followed by "a", units 0 and 1 and the end 2 map to bytes 0, 2 and
    // 3. The second unit of a surrogate pair keeps 0, which is not read because no character
    // boundary falls inside a pair.
    std::size_t bytes = 0;
    for (int32_t i = 0; i < unicode.length();) {
        const UChar32 c = unicode.char32At(i);
        const int32_t units = U16_LENGTH(c);
        utf8At[static_cast<std::size_t>(i)] = bytes;
        bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        i += units;
    }
    utf8At[static_cast<std::size_t>(unicode.length())] = bytes;
    for (int32_t b = iterator->first(); b != icu::BreakIterator::DONE; b = iterator->next()) {
        offsets.push_back(utf8At[static_cast<std::size_t>(b)]);
    }
    return offsets;
}

bool isBoundary(const std::string& text, std::size_t offset) {
    if (offset == 0 || offset == text.size()) {
        return true;
    }
    if (isPlainAscii(text)) {
        return true;
    }
    const auto all = boundaries(text);
    for (const auto b : all) {
        if (b == offset) {
            return true;
        }
    }
    return false;
}

} // namespace

bool isPlainAscii(std::string_view text) {
    return CanonicalText::isAscii(text) && text.find('\r') == std::string_view::npos;
}

std::size_t characterCount(std::string_view text) {
    if (isPlainAscii(text)) {
        return text.size();
    }
    // The list holds one more offset than there are characters, and at least the 0, so the
    // subtraction cannot wrap.
    return boundaries(CanonicalText::key(text)).size() - 1;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    if (isPlainAscii(text) && isPlainAscii(prefix)) {
        return text.starts_with(prefix);
    }
    const auto t = CanonicalText::key(text);
    const auto p = CanonicalText::key(prefix);
    // Matching bytes are not enough: "x" followed by U+0301 starts with the byte of "x", but
    // offset 1 lies inside that character, so the answer is false.
    return t.starts_with(p) && isBoundary(t, p.size());
}

bool endsWith(std::string_view text, std::string_view suffix) {
    if (isPlainAscii(text) && isPlainAscii(suffix)) {
        return text.ends_with(suffix);
    }
    const auto t = CanonicalText::key(text);
    const auto s = CanonicalText::key(suffix);
    // ends_with has to come first: it guarantees that s is no longer than t before the
    // subtraction.
    return t.ends_with(s) && isBoundary(t, t.size() - s.size());
}

std::string dropFirst(std::string_view text, std::size_t count) {
    auto t = CanonicalText::key(text);
    const auto all = boundaries(t);
    if (count >= all.size() - 1) {
        return {};
    }
    return t.substr(all[count]);
}

std::string dropLast(std::string_view text, std::size_t count) {
    auto t = CanonicalText::key(text);
    const auto all = boundaries(t);
    if (count >= all.size() - 1) {
        return {};
    }
    // Counts back from the end: offsets {0, 2, 3} with count 1 pick all[1], so two bytes stay.
    return t.substr(0, all[all.size() - 1 - count]);
}

std::size_t lastIndexOf(std::string_view nfcText, std::string_view nfcNeedle) {
    const std::string text(nfcText);
    auto at = text.rfind(nfcNeedle);
    while (at != std::string::npos) {
        // A match that splits a character is passed over and the search resumes one byte earlier.
        // In "\r\n" the needle "\n" matches at 1, inside one character, so the result is npos.
        if (isBoundary(text, at) && isBoundary(text, at + nfcNeedle.size())) {
            return at;
        }
        if (at == 0) {
            break;
        }
        at = text.rfind(nfcNeedle, at - 1);
    }
    return std::string::npos;
}

namespace {

// One collator per thread: a collator is not shared between threads that compare at once.
icu::Collator* nameCollator() {
    thread_local const std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        // The C locale reads as en_US_POSIX, whose collation is byte order: names take the root's.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getVariant()) == "POSIX")
            locale = icu::Locale::getRoot();
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status) || !made)
            made.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (made) {
            // Secondary strength ignores case but still tells accents apart.
            made->setStrength(icu::Collator::SECONDARY);
            UErrorCode attributeStatus = U_ZERO_ERROR;
            made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, attributeStatus);
        }
        return made;
    }();
    return collator.get();
}

icu::UnicodeString nameText(std::string_view bytes) {
    return icu::UnicodeString::fromUTF8(isValidUtf8(bytes) ? std::string(bytes) : repairUtf8(bytes));
}

} // namespace

// Names that differ only in case compare as 0, so a zero result does not mean identical names.
int compareNames(std::string_view a, std::string_view b) {
    icu::Collator* collator = nameCollator();
    if (!collator)
        return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    const auto result = collator->compare(nameText(a), nameText(b), status);
    if (U_FAILURE(status))
        return a.compare(b);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

std::string nameKey(std::string_view name) {
    icu::Collator* collator = nameCollator();
    if (!collator)
        return std::string(name);
    const icu::UnicodeString text = nameText(name);
    std::string key(64, '\0');
    int32_t length =
        collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    // getSortKey returns the length it needs, final zero included, even when the buffer is too
    // small. A key needing 80 bytes is therefore resized for, written again, and ends as 79 bytes.
    if (length > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(length));
        length = collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), length);
    }
    // The key ends with a zero byte, which takes no part in the order.
    key.resize(length > 0 ? static_cast<std::size_t>(length - 1) : 0);
    return key;
}

} // namespace kelvarin::UnicodeText
