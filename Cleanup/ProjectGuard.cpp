#include "Cleanup/ProjectGuard.h"

#include "Cleanup/ItemDate.h"
#include "Cleanup/ItemJson.h"
#include "Cleanup/ProjectActivityReader.h"
#include "Persistence/HashCombine.h"
#include "Rules/RuleMatch.h"

#include <nlohmann/json.hpp>

namespace kelvarin {

const std::vector<std::string>& ProjectGuard::standardExcludedNames() {
    static const std::vector<std::string> names{"node_modules", ".git",  "target", "build",
                                                ".gradle",      ".venv", "venv"};
    return names;
}

std::optional<ProjectGuard> ProjectGuard::fromMatch(const RuleMatch& match) {
    if (!match.rule.project || !match.project)
        return std::nullopt;
    const ProjectMatch& facts = *match.project;
    if (facts.usage != ProjectUsage::inactive || !facts.lastActivity || !facts.marker)
        return std::nullopt;
    return ProjectGuard{facts.path, *facts.marker, ItemDate::fromTimePoint(*facts.lastActivity),
                        facts.inactiveAfterDays, standardExcludedNames()};
}

ProjectGuard::Condition ProjectGuard::check(double now, const ProjectActivityReader& reader) const {
    std::string markerPath = path;
    if (!markerPath.ends_with('/'))
        markerPath.push_back('/');
    markerPath.append(marker);
    if (!ProjectActivityReader::isRegularFile(markerPath))
        return Condition{Condition::Kind::changed, {}};
    const double cutoff = ItemDate::minusDays(now, inactiveAfterDays);
    const auto newest = reader.newestChange(path, excludedNames, cutoff);
    if (!newest) {
        if (newest.error().kind == ProjectActivityReader::Failure::Kind::notAFolder)
            return Condition{Condition::Kind::changed, {}};
        return Condition{Condition::Kind::unreadable, newest.error().text};
    }
    return Condition{*newest < cutoff ? Condition::Kind::stillInactive : Condition::Kind::changed, {}};
}

nlohmann::json ProjectGuard::toJson() const {
    return nlohmann::json{{"path", path},
                          {"marker", marker},
                          {"lastActivity", lastActivity},
                          {"inactiveAfterDays", inactiveAfterDays},
                          {"excludedNames", excludedNames}};
}

std::expected<ProjectGuard, JsonDecodeError> ProjectGuard::fromJson(const nlohmann::json& json) {
    auto path = json::text(json, "path");
    if (!path)
        return std::unexpected(path.error());
    auto marker = json::text(json, "marker");
    if (!marker)
        return std::unexpected(marker.error());
    auto lastActivity = json::number(json, "lastActivity");
    if (!lastActivity)
        return std::unexpected(lastActivity.error());
    auto days = json::integer(json, "inactiveAfterDays");
    if (!days)
        return std::unexpected(days.error());
    auto excluded = json::texts(json, "excludedNames");
    if (!excluded)
        return std::unexpected(excluded.error());
    return ProjectGuard{std::move(*path), std::move(*marker), *lastActivity, *days, std::move(*excluded)};
}

} // namespace kelvarin

std::size_t
std::hash<kelvarin::ProjectGuard>::operator()(const kelvarin::ProjectGuard& guard) const noexcept {
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, guard.path);
    kelvarin::hashCombine(seed, guard.marker);
    kelvarin::hashCombine(seed, guard.lastActivity);
    kelvarin::hashCombine(seed, guard.inactiveAfterDays);
    for (const auto& name : guard.excludedNames)
        kelvarin::hashCombine(seed, name);
    return seed;
}
