/*
 * Turns risks into text and back through one switch.
 */
#include "Rules/Risk.h"

namespace kelvarin {

std::string_view rawText(Risk value) {
    switch (value) {
    case Risk::low:
        return "low";
    case Risk::review:
        return "review";
    // The enumerator's underscore avoids a C++ keyword; the text has none, so "protected_" is not
    // read back.
    case Risk::protected_:
        return "protected";
    }
    return {};
}

template <>
std::optional<Risk> fromRawText<Risk>(std::string_view text) {
    for (const auto value : allRiskCases) {
        if (rawText(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace kelvarin
