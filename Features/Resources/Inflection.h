#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvarin::Inflection {

// The singular of a regular English plural noun: "items" -> "item", "entries" -> "entry",
// "matches" -> "match", "bytes" -> "byte". A word that is not plural is given back as it is.
std::string singular(std::string_view plural);

// The noun that goes with a count: the singular for exactly 1 (and -1), the plural otherwise,
// so a count of 1 reads "1 item", never "1 items".
std::string noun(std::int64_t count, std::string_view plural);

} // namespace kelvarin::Inflection
