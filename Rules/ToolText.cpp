/*
 * Cuts and trims tool output by bytes, recognising the UTF-8 forms of Unicode spaces and line
 * breaks. Two small tests, spaceAt and lineBreakAt, answer how many bytes a separator takes at a
 * position, with 0 for none; one splitter and one trimmer take such a test as a parameter. Most
 * results are views into the caller's text, so that text must outlive them.
 */
#include "Rules/ToolText.h"

#include "Rules/UnicodeText.h"

#include <algorithm>

namespace kelvarin::ToolText {

namespace {

// Length of the line break starting at `at`, 0 when there is none.
std::size_t lineBreakAt(std::string_view text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    // CR LF counts as one break of two bytes; a CR alone is a break of one.
    if (c == '\r')
        return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    if (c == '\n' || c == '\v' || c == '\f')
        return 1;
    if (c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x85)
        return 2;
    if (c == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80) {
        const auto last = static_cast<unsigned char>(text[at + 2]);
        if (last == 0xA8 || last == 0xA9)
            return 3;
    }
    return 0;
}

// Length of the horizontal space starting at `at` (ASCII space and tab, and the Zs separators).
std::size_t spaceAt(std::string_view text, std::size_t at) {
    // Reading past the end gives 0, which matches no separator byte, so a sequence cut off at the
    // end needs no bounds check of its own.
    const auto byte = [&](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const auto c = byte(at);
    if (c == ' ' || c == '\t')
        return 1;
    if (c == 0xC2 && byte(at + 1) == 0xA0)
        return 2;
    if (c == 0xE1 && byte(at + 1) == 0x9A && byte(at + 2) == 0x80)
        return 3;
    // The lower bound is what refuses a cut-off E2 80: its missing third byte reads as 0, which
    // would pass the upper bound.
    if (c == 0xE2 && byte(at + 1) == 0x80 && (byte(at + 2) <= 0x8A || byte(at + 2) == 0xAF) &&
        byte(at + 2) >= 0x80)
        return 3;
    if (c == 0xE2 && byte(at + 1) == 0x81 && byte(at + 2) == 0x9F)
        return 3;
    if (c == 0xE3 && byte(at + 1) == 0x80 && byte(at + 2) == 0x80)
        return 3;
    return 0;
}

// Length of the space that ends just before `end`.
template <typename Test> std::size_t endingAt(std::string_view text, std::size_t end, Test test) {
    // Separators take one to three bytes, so these lengths are tried backwards from the end. The
    // test must answer exactly that length, so that the separator stops at the end.
    for (std::size_t length = 1; length <= 3 && length <= end; ++length) {
        if (test(text, end - length) == length)
            return length;
    }
    return 0;
}

template <typename Test> std::string_view trim(std::string_view text, Test test) {
    // Removes one separator per pass until the test answers 0. The empty check comes first because
    // lineBreakAt reads its byte without a bounds check.
    for (std::size_t n; !text.empty() && (n = test(text, 0)) > 0;)
        text.remove_prefix(n);
    for (std::size_t n; !text.empty() && (n = endingAt(text, text.size(), test)) > 0;)
        text.remove_suffix(n);
    return text;
}

std::size_t whitespaceAt(std::string_view text, std::size_t at) {
    if (const auto n = spaceAt(text, at))
        return n;
    return lineBreakAt(text, at);
}

// The non-empty pieces between separators `separatorAt` finds (it answers their byte length).
template <typename Test>
std::vector<std::string_view> piecesBetween(std::string_view text, Test separatorAt) {
    // For "a", CR LF, LF, "b" the break at 1 takes two bytes and the one at 3 takes one; nothing
    // lies between them, so the result is "a" and "b".
    std::vector<std::string_view> result;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (const auto n = separatorAt(text, at)) {
            if (at > start)
                result.push_back(text.substr(start, at - start));
            at += n;
            start = at;
        } else {
            // Moving by single bytes cannot split a character in valid UTF-8, as a separator's
            // first byte never occurs inside another character.
            ++at;
        }
    }
    if (start < text.size())
        result.push_back(text.substr(start));
    return result;
}

} // namespace

std::vector<std::string_view> lines(std::string_view text) {
    return piecesBetween(text, lineBreakAt);
}

std::string_view trimHorizontal(std::string_view text) {
    return trim(text, spaceAt);
}

std::string_view trimWhitespace(std::string_view text) {
    return trim(text, whitespaceAt);
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    // When the last piece ends, start becomes size + 1 and the loop stops; "a,,b" split at a comma
    // gives "a" and "b".
    while (start <= text.size()) {
        auto end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

std::vector<std::string_view> fields(std::string_view text) {
    return piecesBetween(text, whitespaceAt);
}

std::string prefixCharacters(std::string_view text, std::size_t count) {
    const auto total = UnicodeText::characterCount(text);
    // Must come before the subtraction, which is unsigned and would wrap if count were larger.
    // With 10 characters and a count of 4, the last 6 are dropped.
    if (total <= count)
        return std::string(text);
    return UnicodeText::dropLast(text, total - count);
}

// Changes A to Z alone, whatever the locale, and leaves the bytes of non-ASCII characters as they
// are.
std::string lowercasedAscii(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return result;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Both bounds are inclusive; empty text passes when the minimum is 0.
bool isLowerHex(std::string_view text, std::size_t minimum, std::size_t maximum) {
    return text.size() >= minimum && text.size() <= maximum &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace kelvarin::ToolText
