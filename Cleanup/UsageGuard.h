#pragma once

#include "Persistence/JsonDecodeError.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace kelvarin {

struct RuleMatch;

// The recent-change and open-files condition an item must meet when it is proposed and again
// right before it is cleaned.
struct UsageGuard {
    std::optional<std::int64_t> keptForDays; // absent: no recent-change test
    std::optional<double> lastChange;        // seconds since 2001-01-01 UTC; the check reads the disk afresh
    bool checksOpenFiles = false;

    // None when the rule keeps nothing recent and does not require the item to be closed.
    static std::optional<UsageGuard> fromMatch(const RuleMatch& match);

    // "keptForDays" and "lastChange" only when present; "checksOpenFiles" always.
    nlohmann::json toJson() const;
    static std::expected<UsageGuard, JsonDecodeError> fromJson(const nlohmann::json& json);

    friend bool operator==(const UsageGuard&, const UsageGuard&) = default;
};

} // namespace kelvarin

template <> struct std::hash<kelvarin::UsageGuard> {
    std::size_t operator()(const kelvarin::UsageGuard& guard) const noexcept;
};
