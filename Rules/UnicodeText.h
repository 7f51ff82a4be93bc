#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvarin {

// Name comparisons of the rules, built on CanonicalText: texts compare under canonical
// equivalence, and lengths count user-perceived characters (grapheme clusters). A name that is
// not valid UTF-8 is compared as its exact bytes and counts one character per byte. ASCII names
// without a carriage return take a fast path.
namespace UnicodeText {

bool isPlainAscii(std::string_view text);
// The NFC form (CanonicalText::key): bytes that are not valid UTF-8 stay as they are.
std::string nfc(std::string_view text);
bool equivalent(std::string_view a, std::string_view b);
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

} // namespace UnicodeText

} // namespace kelvarin
