/*
 * Converts a Confidence to its text and back. fromRawText() tries the text of each listed case, so
 * both directions share one spelling.
 */
#include "Rules/Confidence.h"

namespace kelvarin {

std::string_view rawText(Confidence value) {
    switch (value) {
    case Confidence::high:
        return "high";
    case Confidence::medium:
        return "medium";
    case Confidence::unknown:
        return "unknown";
    }
    return {};
}

// The match is exact: "High" gives no value.
template <>
std::optional<Confidence> fromRawText<Confidence>(std::string_view text) {
    for (const auto value : allConfidenceCases) {
        if (rawText(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace kelvarin
