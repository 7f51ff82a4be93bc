#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// How the tools' answers are cut into lines and trimmed: one form for every reader, so a line that
// one reader sees is the line every reader sees.
namespace ToolText {

// Lines split at LF, VT, FF, CR, CR LF, NEL, LS and PS; empty lines dropped, nothing trimmed.
std::vector<std::string_view> lines(std::string_view text);
// Without spaces, tabs and the other Unicode space separators at both ends (line breaks stay).
std::string_view trimHorizontal(std::string_view text);
// Without white space and line breaks at both ends.
std::string_view trimWhitespace(std::string_view text);
// Pieces between `separator`s, empty pieces dropped.
std::vector<std::string_view> split(std::string_view text, char separator);
// Pieces between runs of white space.
std::vector<std::string_view> fields(std::string_view text);
// The first `count` user-perceived characters.
std::string prefixCharacters(std::string_view text, std::size_t count);
std::string lowercasedAscii(std::string_view text);
bool isAscii(std::string_view text);
// "[0-9a-f]{min,max}" as a whole-text test.
bool isLowerHex(std::string_view text, std::size_t minimum, std::size_t maximum);

} // namespace ToolText

} // namespace kelvarin
