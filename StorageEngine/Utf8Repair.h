#pragma once

#include <string>
#include <string_view>

namespace kelvarin {

// Names are stored as the file system returned them; they become text only when read. Every
// invalid sequence (each maximal invalid subpart) becomes U+FFFD.
std::string repairUtf8(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);

} // namespace kelvarin
