#pragma once

#include <string>
#include <string_view>

// The one rule by which the program compares names. Text that is valid UTF-8 compares under
// canonical equivalence: its NFC forms are compared, so "cafe\xCC\x81" equals "caf\xC3\xA9".
// Text holding any byte sequence that is not valid UTF-8 compares as its exact bytes, so it is
// equivalent only to itself: "\xFF" and "\xFE" differ, and neither equals U+FFFD. Letter case
// is never folded.
namespace kelvarin::CanonicalText {

// The NFC form of valid UTF-8; any other bytes are returned as they are.
std::string key(std::string_view bytes);

// Whether two byte strings are the same text under the rule above.
bool equivalent(std::string_view a, std::string_view b);

// True when every byte is below 0x80: such text is its own canonical form.
bool isAscii(std::string_view bytes);

} // namespace kelvarin::CanonicalText
