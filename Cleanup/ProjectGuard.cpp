/*
 * Keeps the facts that made a project count as inactive and tests them again against the disk.
 * fromMatch builds the guard from a rule match, toJson and fromJson carry it through storage, and
 * check looks at the marker file before it pays for a walk through the folder. The check relies on
 * the stored path, marker, day count and excluded names; `lastActivity` is kept with them but not
 * compared there.
 */
#include "Cleanup/ProjectGuard.h"

#include "Cleanup/ItemDate.h"
#include "Cleanup/ProjectActivityReader.h"
#include "FileSystemPrimitives/JsonFields.h"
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
    if (!match.rule->project || !match.project)
        return std::nullopt;
    const ProjectMatch& facts = *match.project;
    // The date and the marker are dereferenced below, so a match lacking either gives no guard.
    if (facts.usage != ProjectUsage::inactive || !facts.lastActivity || !facts.marker)
        return std::nullopt;
    return ProjectGuard{facts.path, *facts.marker, ItemDate::fromTimePoint(*facts.lastActivity),
                        facts.inactiveAfterDays, standardExcludedNames()};
}

ProjectGuard::Condition ProjectGuard::check(double now, const ProjectActivityReader& reader) const {
    std::string markerPath = path;
    // Both `/work/app` and `/work/app/` lead to `/work/app/` followed by the marker's name.
    if (!markerPath.ends_with('/'))
        markerPath.push_back('/');
    markerPath.append(marker);
    if (!ProjectActivityReader::isRegularFile(markerPath))
        return Condition{Condition::Kind::changed, {}};
    // The cutoff moves with `now`: for 30 inactive days it lies 30 days before this check. It is
    // also the walk's stop date, since a single change that recent settles the answer.
    const double cutoff = ItemDate::minusDays(now, inactiveAfterDays);
    const auto newest = reader.newestChange(path, excludedNames, cutoff);
    if (!newest) {
        // A start folder that is gone or no longer a folder counts as changed; a failure while
        // walking leaves the question open and is passed on with its text.
        if (newest.error().kind == ProjectActivityReader::Failure::Kind::notAFolder)
            return Condition{Condition::Kind::changed, {}};
        return Condition{Condition::Kind::unreadable, newest.error().text};
    }
    // A change exactly at the cutoff counts as changed. The reader stops on the same comparison,
    // so a walk cut short by the stop date is not taken for inactivity.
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
    ProjectGuard guard;
    json::Reader read;
    read.take(json::text(json, "path"), guard.path);
    read.take(json::text(json, "marker"), guard.marker);
    read.take(json::number(json, "lastActivity"), guard.lastActivity);
    read.take(json::integer(json, "inactiveAfterDays"), guard.inactiveAfterDays);
    read.take(json::texts(json, "excludedNames"), guard.excludedNames);
    return read.result(std::move(guard));
}

} // namespace kelvarin

std::size_t
std::hash<kelvarin::ProjectGuard>::operator()(const kelvarin::ProjectGuard& guard) const noexcept {
    // The seed takes in the fields the defaulted equality compares, so a field added to the guard
    // belongs here as well.
    std::size_t seed = 0;
    kelvarin::hashCombine(seed, guard.path);
    kelvarin::hashCombine(seed, guard.marker);
    kelvarin::hashCombine(seed, guard.lastActivity);
    kelvarin::hashCombine(seed, guard.inactiveAfterDays);
    for (const auto& name : guard.excludedNames)
        kelvarin::hashCombine(seed, name);
    return seed;
}
