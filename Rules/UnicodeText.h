#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvarin {

// The rules' operations on the characters of names: lengths count user-perceived characters
// (grapheme clusters) of the canonical form, and prefixes and suffixes end on whole characters.
// Names compare by CanonicalText's rule; a name that is not valid UTF-8 counts one character
// per byte. ASCII names without a carriage return take a fast path.
namespace UnicodeText {

// ASCII without "\r", which joins a following "\n" into one character.
bool isPlainAscii(std::string_view text);
std::size_t characterCount(std::string_view text);
// Prefix and suffix tests on whole characters of the canonical forms.
bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);
// Drops as many leading (or trailing) characters as `count`; empty when the text is shorter.
std::string dropFirst(std::string_view text, std::size_t count);
std::string dropLast(std::string_view text, std::size_t count);
// Byte offset of the last occurrence of `needle` in the NFC text that starts and ends on character
// boundaries; npos when none.
std::size_t lastIndexOf(std::string_view nfcText, std::string_view nfcNeedle);

// The order names are shown in: the current locale's collation ignoring case, numbers compared by
// value ("Gamma 9" before "Gamma 10"). Negative, zero or positive. Bytes that are not UTF-8 are
// repaired for the comparison only.
int compareNames(std::string_view a, std::string_view b);
// A key whose byte order is that order: for sorting many names, each converted once.
std::string nameKey(std::string_view name);
// The same order as a strict weak ordering for sorts.
inline bool standardLess(std::string_view a, std::string_view b) {
    return compareNames(a, b) < 0;
}
inline int standardCompare(std::string_view a, std::string_view b) {
    return compareNames(a, b);
}

} // namespace UnicodeText

} // namespace kelvarin
