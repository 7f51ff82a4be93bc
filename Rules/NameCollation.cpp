/*
 * Turns the integer result of the Unicode name comparison into a weak ordering, as names with
 * different bytes may rank as equivalent.
 */
#include "Rules/NameCollation.h"

#include "Rules/UnicodeText.h"

namespace kelvarin::NameCollation {

std::weak_ordering compare(std::string_view a, std::string_view b) {
    const int order = UnicodeText::compareNames(a, b);
    return order < 0 ? std::weak_ordering::less
                     : (order > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent);
}

std::string key(std::string_view name) {
    return UnicodeText::nameKey(name);
}

} // namespace kelvarin::NameCollation
