/*
 * Indexes the installed applications by lower-cased bundle ID, team and developer prefix, then
 * uses those maps to name the one a leftover relates to. A parent identifier is the strongest
 * match; the team or developer set is the fallback and answers only when it holds a single path.
 */
#include "Features/Leftovers/RelatedApps.h"
#include "Rules/ToolText.h"

#include <algorithm>
#include <cctype>

namespace kelvarin {

using ToolText::lowercasedAscii;
using ToolText::split;

RelatedApps RelatedApps::build(const std::vector<InstalledApp>& installed) {
    std::vector<const InstalledApp*> apps;
    for (const auto& app : installed)
        apps.push_back(&app);
    // The path order makes the result independent of the input order: emplace keeps the first
    // entry, so of two apps sharing an ID the smaller path wins.
    std::ranges::stable_sort(apps, {}, [](const InstalledApp* app) { return app->path; });
    RelatedApps related;
    for (const InstalledApp* app : apps) {
        if (app->bundleID) {
            const std::string key = lowercasedAscii(*app->bundleID);
            related.byIdentifier.emplace(key, app->path);
            if (auto prefix = AppPresence::developerPrefix(key))
                related.byDeveloper[std::move(*prefix)].insert(app->path);
        }
        if (app->signature.teamID)
            related.byTeam[*app->signature.teamID].insert(app->path);
    }
    return related;
}

std::optional<std::string> RelatedApps::relatedApp(std::string_view identifier,
                                                   const LeftoverDoubt& doubt) const {
    if (doubt.kind != LeftoverDoubt::Kind::sameDeveloper)
        return std::nullopt;
    const std::string lower = lowercasedAscii(identifier);
    auto parts = split(lower, '.');
    // The last part goes before each lookup, so the identifier itself is not tried:
    // "org.x.editor.plugin" tries "org.x.editor", then "org.x", and stops.
    while (parts.size() > 2) {
        parts.pop_back();
        std::string parent;
        for (const auto& part : parts)
            parent += (parent.empty() ? "" : ".") + std::string(part);
        if (const auto found = byIdentifier.find(parent); found != byIdentifier.end())
            return found->second;
    }
    const std::set<std::string>* paths = nullptr;
    // A known team decides alone, even when its several apps lead to no answer.
    if (const auto team = byTeam.find(doubt.payload); team != byTeam.end())
        paths = &team->second;
    else if (const auto developer = byDeveloper.find(lowercasedAscii(doubt.payload));
             developer != byDeveloper.end())
        paths = &developer->second;
    if (paths && paths->size() == 1)
        return *paths->begin();
    return std::nullopt;
}

} // namespace kelvarin
