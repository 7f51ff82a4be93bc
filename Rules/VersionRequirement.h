#pragma once

#include "Rules/RawText.h"
#include "Rules/SystemVersion.h"

#include <array>
#include <optional>
#include <string_view>

namespace kelvarin {

// A rule exists only on system versions that compare with `version` as `comparison` says.
struct VersionRequirement {
    enum class Comparison { atLeast, atMost, above, below, exactly };

    Comparison comparison = Comparison::atLeast;
    SystemVersion version;

    bool holds(const SystemVersion& running) const;
    bool isSatisfied(const SystemVersion& running) const { return holds(running); }

    friend bool operator==(const VersionRequirement&, const VersionRequirement&) = default;
};

inline constexpr std::array<VersionRequirement::Comparison, 5> allVersionComparisonCases{
    VersionRequirement::Comparison::atLeast, VersionRequirement::Comparison::atMost,
    VersionRequirement::Comparison::above, VersionRequirement::Comparison::below,
    VersionRequirement::Comparison::exactly};

std::string_view rawText(VersionRequirement::Comparison value);
template <>
std::optional<VersionRequirement::Comparison> fromRawText<VersionRequirement::Comparison>(std::string_view text);

} // namespace kelvarin
