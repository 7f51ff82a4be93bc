#pragma once

#include <string>
#include <string_view>

namespace kelvarin::CanonicalText {

// The NFC form of a UTF-8 text, so that two spellings of one name compare equal. Bytes that are
// not valid UTF-8 are returned as they are: such names can only ever match byte for byte.
std::string key(std::string_view bytes);

// Whether two byte strings are the same text under canonical equivalence.
bool equivalent(std::string_view a, std::string_view b);

// True when every byte is below 0x80: such text is its own canonical form.
bool isAscii(std::string_view bytes);

} // namespace kelvarin::CanonicalText
