#include "Rules/VersionRequirement.h"

namespace kelvarin {

bool VersionRequirement::holds(const SystemVersion& running) const {
    switch (comparison) {
    case Comparison::atLeast:
        return running >= version;
    case Comparison::atMost:
        return running <= version;
    case Comparison::above:
        return running > version;
    case Comparison::below:
        return running < version;
    case Comparison::exactly:
        return running == version;
    }
    return false;
}

std::string_view rawText(VersionRequirement::Comparison value) {
    switch (value) {
    case VersionRequirement::Comparison::atLeast:
        return "atLeast";
    case VersionRequirement::Comparison::atMost:
        return "atMost";
    case VersionRequirement::Comparison::above:
        return "above";
    case VersionRequirement::Comparison::below:
        return "below";
    case VersionRequirement::Comparison::exactly:
        return "exactly";
    }
    return {};
}

template <>
std::optional<VersionRequirement::Comparison>
fromRawText<VersionRequirement::Comparison>(std::string_view text) {
    for (const auto value : allVersionComparisonCases) {
        if (rawText(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace kelvarin
