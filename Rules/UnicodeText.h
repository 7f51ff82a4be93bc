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

// The desktop's standard order of names a person reads: case-insensitive, digits compared by their
// value ("File 9" before "File 10"), accents after the base letter. Negative, zero or positive.
int standardCompare(std::string_view a, std::string_view b);
inline bool standardLess(std::string_view a, std::string_view b) {
    return standardCompare(a, b) < 0;
}

} // namespace UnicodeText

} // namespace kelvarin
