/*
 * Converts object kinds to their text names and back, and sorts them into folder and Docker kinds.
 * The switch in rawText is the one source of names: fromRawText searches the case array by calling
 * it, so both directions agree.
 */
#include "Rules/ToolObjectKind.h"

namespace kelvarin {

// The views point at string literals and stay valid for the whole run. A value outside the
// enumerators gives an empty view.
std::string_view rawText(ToolObjectKind value) {
    switch (value) {
    case ToolObjectKind::dockerContainer:
        return "dockerContainer";
    case ToolObjectKind::dockerVolume:
        return "dockerVolume";
    case ToolObjectKind::dockerImage:
        return "dockerImage";
    case ToolObjectKind::dockerBuildCache:
        return "dockerBuildCache";
    case ToolObjectKind::simulatorRuntime:
        return "simulatorRuntime";
    case ToolObjectKind::homebrewFormula:
        return "homebrewFormula";
    case ToolObjectKind::ollamaModel:
        return "ollamaModel";
    case ToolObjectKind::simulatorDevice:
        return "simulatorDevice";
    case ToolObjectKind::simulatorTestSet:
        return "simulatorTestSet";
    }
    return {};
}

template <>
std::optional<ToolObjectKind> fromRawText<ToolObjectKind>(std::string_view text) {
    // A new kind has to be in allToolObjectKindCases as well as in rawText, or its name will not
    // be read back. The match is exact, including case.
    for (const auto value : allToolObjectKindCases) {
        if (rawText(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}

bool isFolder(ToolObjectKind kind) {
    return kind == ToolObjectKind::simulatorDevice || kind == ToolObjectKind::simulatorTestSet;
}

bool isDocker(ToolObjectKind kind) {
    switch (kind) {
    case ToolObjectKind::dockerContainer:
    case ToolObjectKind::dockerVolume:
    case ToolObjectKind::dockerImage:
    case ToolObjectKind::dockerBuildCache:
        return true;
    default:
        return false;
    }
}

} // namespace kelvarin
