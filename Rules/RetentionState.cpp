/*
 * Turns retention states into text and back, reading by a search over the listed cases.
 */
#include "Rules/RetentionState.h"

namespace kelvarin {

std::string_view rawText(RetentionState value) {
    switch (value) {
    case RetentionState::old:
        return "old";
    case RetentionState::recent:
        return "recent";
    case RetentionState::unknown:
        return "unknown";
    }
    return {};
}

template <>
std::optional<RetentionState> fromRawText<RetentionState>(std::string_view text) {
    for (const auto value : allRetentionStateCases) {
        if (rawText(value) == text) {
            return value;
        }
    }
    // Text that differs even in case, such as "Old", gives no state rather than unknown.
    return std::nullopt;
}

} // namespace kelvarin
