#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvarin {

// A system version as rules see it, ordered by major, then minor, then patch.
struct SystemVersion {
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;

    friend bool operator==(const SystemVersion&, const SystemVersion&) = default;
    friend auto operator<=>(const SystemVersion&, const SystemVersion&) = default;

    // "26", "26.1" or "26.1.2"; missing parts are 0. None for anything else.
    static std::optional<SystemVersion> parse(std::string_view text);
    // The version the rules of this system are fitted to (see kRuleSystemVersion).
    static constexpr SystemVersion running();
};

// On Linux the rules are filtered by the target version, never by the kernel's.
inline constexpr SystemVersion kRuleSystemVersion{26, 0, 0};

constexpr SystemVersion SystemVersion::running() {
    return kRuleSystemVersion;
}

// The version the rules of this system are fitted to.
inline SystemVersion runningSystemVersion() {
    return kRuleSystemVersion;
}

} // namespace kelvarin
