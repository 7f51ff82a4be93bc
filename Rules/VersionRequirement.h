/*
 * Pairs a system version with one of five ways to compare, and gives each way a text name through
 * the enumNames table. Both query methods give the same answer, since isSatisfied forwards to
 * holds.
 */
#pragma once

#include "FileSystemPrimitives/EnumText.h"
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

// A new comparison needs a row here and a case in holds, which answers false for values it does
// not list.
template <>
inline constexpr auto enumNames<VersionRequirement::Comparison> = nameTable<VersionRequirement::Comparison>({
    {VersionRequirement::Comparison::atLeast, "atLeast"},
    {VersionRequirement::Comparison::atMost, "atMost"},
    {VersionRequirement::Comparison::above, "above"},
    {VersionRequirement::Comparison::below, "below"},
    {VersionRequirement::Comparison::exactly, "exactly"},
});

} // namespace kelvarin
