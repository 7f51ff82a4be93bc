/*
 * Converts match kinds to their text and back; reading searches the case list with the same texts
 * that writing uses, so the two directions cannot disagree.
 */
#include "Rules/FootprintMatch.h"

namespace kelvarin {

std::string_view rawText(FootprintMatch value) {
    switch (value) {
    case FootprintMatch::bundleID:
        return "bundleID";
    case FootprintMatch::appName:
        return "appName";
    case FootprintMatch::appGroup:
        return "appGroup";
    case FootprintMatch::bundlePath:
        return "bundlePath";
    }
    // A value outside the enumerators gives empty text.
    return {};
}

template <>
std::optional<FootprintMatch> fromRawText<FootprintMatch>(std::string_view text) {
    for (const auto value : allFootprintMatchCases) {
        if (rawText(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace kelvarin
