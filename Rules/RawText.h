#pragma once

#include <optional>
#include <string_view>

namespace kelvarin {

// Every rule enumeration is stored and logged as its case name; each enumeration's header
// specialises this. Matching is exact: case-sensitive, whole text.
template <class Enumeration>
std::optional<Enumeration> fromRawText(std::string_view text);

} // namespace kelvarin
