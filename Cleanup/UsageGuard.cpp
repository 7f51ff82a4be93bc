#include "Cleanup/UsageGuard.h"

#include "Cleanup/ItemDate.h"
#include "Cleanup/ItemJson.h"
#include "Persistence/HashCombine.h"
#include "Rules/RuleMatch.h"

#include <nlohmann/json.hpp>

namespace kelvarin {

std::optional<UsageGuard> UsageGuard::fromMatch(const RuleMatch& match) {
    if (!match.rule.keepRecent && !match.rule.requiresNotOpen)
        return std::nullopt;
    UsageGuard guard;
    if (match.retention) {
        guard.keptForDays = match.retention->keptForDays;
        if (match.retention->lastChange)
            guard.lastChange = ItemDate::fromTimePoint(*match.retention->lastChange);
    }
    guard.checksOpenFiles = match.rule.requiresNotOpen;
    return guard;
}

nlohmann::json UsageGuard::toJson() const {
    nlohmann::json result{{"checksOpenFiles", checksOpenFiles}};
    if (keptForDays)
        result["keptForDays"] = *keptForDays;
    if (lastChange)
        result["lastChange"] = *lastChange;
    return result;
}

std::expected<UsageGuard, JsonDecodeError> UsageGuard::fromJson(const nlohmann::json& json) {
    auto days = json::optionalInteger(json, "keptForDays");
    if (!days)
        return std::unexpected(days.error());
    auto lastChange = json::optionalNumber(json, "lastChange");
    if (!lastChange)
        return std::unexpected(lastChange.error());
    auto openFiles = json::boolean(json, "checksOpenFiles");
    if (!openFiles)
        return std::unexpected(openFiles.error());
    return UsageGuard{*days, *lastChange, *openFiles};
}

} // namespace kelvarin

std::size_t std::hash<kelvarin::UsageGuard>::operator()(const kelvarin::UsageGuard& guard) const noexcept {
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, guard.keptForDays);
    kelvarin::hashCombine(seed, guard.lastChange);
    kelvarin::hashCombine(seed, guard.checksOpenFiles);
    return seed;
}
