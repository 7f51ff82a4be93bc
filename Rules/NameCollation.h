#pragma once

#include <compare>
#include <string>
#include <string_view>

namespace kelvarin {

// Names in the order a file browser lists them: the current locale's collation, letter case
// ignored, runs of digits compared by their value ("file2" before "file10"). A name that is not
// valid UTF-8 is compared with U+FFFD for its bad bytes, so two such names may compare equal; the
// caller breaks ties. Any thread: each thread keeps its own collator.
namespace NameCollation {

std::weak_ordering compare(std::string_view a, std::string_view b);

// A key whose bytes order as `compare` orders the names: made once per name, it makes sorting
// many names a matter of comparing bytes.
std::string key(std::string_view name);

} // namespace NameCollation

} // namespace kelvarin
