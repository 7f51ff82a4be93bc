/*
 * Turns retention classes into text and back, reading by a search over the listed cases.
 */
#include "Rules/RetentionClass.h"

namespace kelvarin {

std::string_view rawText(RetentionClass value) {
    switch (value) {
    case RetentionClass::logs:
        return "logs";
    case RetentionClass::temporary:
        return "temporary";
    case RetentionClass::installers:
        return "installers";
    }
    // Reached only by a value outside the named cases, such as one cast from an integer.
    return {};
}

template <>
std::optional<RetentionClass> fromRawText<RetentionClass>(std::string_view text) {
    for (const auto value : allRetentionClassCases) {
        if (rawText(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace kelvarin
