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

// The rest of a sentence whose subject is one thing instead of many: the verbs and pronouns that
// follow a plural subject take their singular forms ("are" -> "is", "their folders" -> "its
// folder", "they" -> "it"), so "1 item are gone from their folders" reads "1 item is gone from its
// folder". Words keep their capital; everything else is left as it is.
std::string singularAgreement(std::string_view rest);

} // namespace kelvarin::Inflection
