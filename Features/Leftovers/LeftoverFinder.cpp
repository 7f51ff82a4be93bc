/*
 * Groups the data folders of Flatpak apps by owner, drops the owners still installed and reports
 * the rest as gone or as kept with a doubt. refresh takes one snapshot of the sources and hands it
 * to run, which walks the folders, gathers them under the lower-cased ID and has appEntry judge
 * each group through the presence snapshot. Folders whose names are no ID and match no installed
 * app become unidentified. The report's constructor sorts the lists, and reviewItems later
 * measures a gone app's items again before making Review items of them.
 */
#include "Features/Leftovers/LeftoverFinder.h"

#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/UsageGuard.h"
#include "Features/Leftovers/LeftoverSources.h"
#include "Rules/FolderIndex.h"
#include "Rules/ToolText.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace kelvarin {

using ToolText::lowercasedAscii;
using ToolText::split;

namespace {

// An unknown size counts as zero and sinks to the end; items of equal size keep their order.
void sortItems(std::vector<FootprintItem>& items) {
    std::ranges::stable_sort(items, std::greater<>{},
                             [](const FootprintItem& item) { return item.bytes.value_or(0); });
}

} // namespace

bool isOfferable(const FootprintItem& item) {
    return item.group != AppDataGroup::launchAgents && item.risk != Risk::protected_ &&
           item.bytes.has_value();
}

// run gives high confidence only to folders whose name is a bundle identifier, so an unidentified
// folder is never preselected.
bool isPreselected(const FootprintItem& item) {
    return item.risk == Risk::low && item.confidence == Confidence::high;
}

// The same form as the key that run groups by, so two spellings of one ID share it.
std::string LeftoverApp::id() const {
    return lowercasedAscii(identifier);
}

// Items of unknown size add nothing, so the total can be lower than what is on disk.
std::int64_t LeftoverApp::totalBytes() const {
    std::int64_t total = 0;
    for (const auto& item : items)
        total += item.bytes.value_or(0);
    return total;
}

// Items without a date are passed over; the result is none when no item has one.
std::optional<std::chrono::sys_seconds> LeftoverApp::lastModified() const {
    std::optional<std::chrono::sys_seconds> newest;
    for (const auto& item : items)
        if (item.modified && (!newest || *item.modified > *newest))
            newest = item.modified;
    return newest;
}

std::vector<ReviewItem> LeftoverApp::reviewItems(double scannedAt) const {
    std::vector<ReviewItem> made;
    if (!isGone())
        return made;
    const FileIdentityReader reader;
    for (const auto& item : items) {
        if (!isOfferable(item))
            continue;
        // The scan may be old, so each item is measured again. It is left out when measuring fails
        // or gives nothing, or when part of its content is not on this disk.
        const auto measured = reader.measure(item.path);
        if (!measured || !*measured || (*measured)->cloudState.hasDatalessContent)
            continue;
        const ItemMeasurement& measurement = **measured;
        ReviewItem fields;
        fields.id = Uuid::random();
        fields.url = FileURL::fromPath(item.path);
        fields.fileIdentity = measurement.identity;
        fields.changeTime = measurement.changeTime;
        fields.source = ModuleID::leftovers;
        fields.ruleID = item.ruleID;
        // The size is still the scan's, while the identity and change time above come from the new
        // measurement.
        fields.allocatedSize = item.bytes;
        // With hard links, other names may keep the same blocks in use, so no reclaim is promised
        // and mayFreeLess is set instead.
        if (!measurement.hasHardLinks)
            fields.estimatedReclaim = item.bytes;
        fields.mayFreeLess = measurement.hasHardLinks;
        fields.risk = item.risk;
        fields.confidence = item.confidence;
        fields.cloudState = CloudState{.hasDatalessContent = false,
                                       .downloadingStatus = measurement.cloudState.downloadingStatus};
        fields.evidence = {item.evidence};
        fields.action = RuleAction::moveToTrash;
        // The item carries its conditions along: the application must not be running, and
        // requiresAbsentApp names the identifier and groups that must still be absent.
        fields.requiresNotRunning = {identifier};
        fields.scannedAt = scannedAt;
        fields.owner = ItemOwner{.name = identifier, .path = identifier};
        fields.usage = LeftoverSources::usageGuard();
        fields.requiresAbsentApp = AbsentApp{.identifier = identifier, .appGroups = appGroups};
        made.push_back(ReviewItem::make(std::move(fields), isPreselected(item)));
    }
    return made;
}

LeftoverReport::LeftoverReport(std::vector<LeftoverApp> apps_, std::vector<FootprintItem> unidentified_,
                               std::vector<std::string> unreadable_)
    : apps(std::move(apps_)), unidentified(std::move(unidentified_)), unreadable(std::move(unreadable_)) {
    for (auto& app : apps)
        sortItems(app.items);
    // Gone comes before size: a gone app of 10 MB stands ahead of a kept one of 2 GB. The
    // identifier settles equal totals, so the order does not depend on the input.
    std::ranges::stable_sort(apps, [](const LeftoverApp& a, const LeftoverApp& b) {
        if (a.isGone() != b.isGone())
            return a.isGone();
        if (a.totalBytes() != b.totalBytes())
            return a.totalBytes() > b.totalBytes();
        return a.identifier < b.identifier;
    });
    sortItems(unidentified);
    // unique drops only neighbouring duplicates, so the sort has to come first.
    std::ranges::sort(unreadable);
    unreadable.erase(std::unique(unreadable.begin(), unreadable.end()), unreadable.end());
}

// Copies in report order; with kept it divides apps into two lists without overlap.
std::vector<LeftoverApp> LeftoverReport::gone() const {
    std::vector<LeftoverApp> found;
    std::ranges::copy_if(apps, std::back_inserter(found), &LeftoverApp::isGone);
    return found;
}

std::vector<LeftoverApp> LeftoverReport::kept() const {
    std::vector<LeftoverApp> found;
    std::ranges::copy_if(apps, std::back_inserter(found),
                         [](const LeftoverApp& app) { return !app.isGone(); });
    return found;
}

std::int64_t LeftoverReport::goneBytes() const {
    std::int64_t total = 0;
    for (const auto& app : apps)
        if (app.isGone())
            total += app.totalBytes();
    return total;
}

// Leaves this report unchanged and builds a new one through the constructor, which sorts again
// because totals shrink: an app with items of 300 and 200 that loses the larger falls behind one
// of 250. The unreadable places carry over.
LeftoverReport LeftoverReport::removing(const std::set<std::string>& paths) const {
    if (paths.empty())
        return *this;
    const auto kept = [&](const FootprintItem& item) { return !paths.contains(item.path); };
    std::vector<LeftoverApp> left;
    for (const auto& app : apps) {
        LeftoverApp copy = app;
        std::erase_if(copy.items, [&](const FootprintItem& item) { return !kept(item); });
        if (!copy.items.empty())
            left.push_back(std::move(copy));
    }
    std::vector<FootprintItem> unknown;
    std::ranges::copy_if(unidentified, std::back_inserter(unknown), kept);
    return LeftoverReport(std::move(left), std::move(unknown), unreadable);
}

// The pointers lead into the rule set, which must outlive them.
std::vector<const FootprintRule*> LeftoverFinder::walkedRules(const RuleSet& rules) {
    std::vector<const FootprintRule*> walked;
    for (const auto& rule : rules.footprintRules)
        if (rule.match == FootprintMatch::flatpakID)
            walked.push_back(&rule);
    return walked;
}

LeftoverReport LeftoverFinder::run(const Inputs& inputs) {
    std::map<std::string, Group> groups;
    std::vector<std::string> order;
    std::vector<FootprintItem> unidentified;
    std::vector<std::string> unreadable;
    // Paths already turned into an item. When two rules reach the same folder, the first one that
    // matches keeps it, so its bytes are not counted twice.
    std::set<std::string> seen;
    for (const FootprintRule* rule : walkedRules(inputs.rules)) {
        const std::string parent = inputs.rules.resolveParent(*rule);
        for (const FolderIndex::Listing* listing : inputs.index.listings(parent)) {
            // A listing without names could not be read. It is reported as unreadable, not treated
            // as an empty folder.
            if (!listing->names) {
                unreadable.push_back(listing->path);
                continue;
            }
            // The listing is const, so a copy is sorted. The name order also decides which
            // spelling becomes a group's first candidate.
            std::vector<std::string> names = *listing->names;
            std::ranges::sort(names);
            for (const auto& name : names) {
                const std::string path = listing->path + "/" + name;
                if (seen.contains(path) || (inputs.isClaimed && inputs.isClaimed(path)))
                    continue;
                const auto value = rule->wildcardValue(name);
                // Only real folders: a file or a symbolic link named like an ID is no app's data.
                if (!value || !inputs.index.isDirectory(path))
                    continue;
                // The name is the app's whole ID: Flatpak has no app groups, so a first word of
                // "group" is read as part of it.
                const auto candidate =
                    LeftoverCandidate::isBundleIdentifier(*value)
                        ? std::optional(LeftoverCandidate{*value, std::nullopt, std::nullopt})
                        : std::nullopt;
                // Folders that differ only in the case of their ID fall into one group, while the
                // candidates keep their own spelling.
                const std::string key = lowercasedAscii(*value);
                FootprintItem item{.path = path,
                                   .group = rule->group,
                                   .bytes = inputs.index.allocatedSize(path).bytes,
                                   .ruleID = rule->id,
                                   .confidence = candidate ? Confidence::high : Confidence::medium,
                                   .risk = rule->risk,
                                   .evidence = rule->evidence,
                                   .isShared = false,
                                   .modified = inputs.index.modificationDate(path)};
                seen.insert(path);
                if (candidate) {
                    // The program's own data is never anyone's leftover.
                    if (LeftoverCandidate::isApple(candidate->identifier, candidate->appGroup) ||
                        key == lowercasedAscii(ownProgramID))
                        continue;
                    auto [group, added] = groups.try_emplace(key);
                    if (added)
                        order.push_back(key);
                    // A repeated candidate would only be asked about twice, so it is stored once;
                    // its folder is still added to the items.
                    if (std::ranges::find(group->second.candidates, *candidate) ==
                        group->second.candidates.end())
                        group->second.candidates.push_back(*candidate);
                    group->second.items.push_back(std::move(item));
                    continue;
                }
                // A name that is no ID may still be an installed app's (an ID with an unusual first
                // word); such a folder is not listed at all.
                const bool installed =
                    inputs.installedNames.contains(key) || inputs.presence.identifiers.contains(key) ||
                    (inputs.presence.spotlight && inputs.presence.spotlight->contains(key));
                if (!installed)
                    unidentified.push_back(std::move(item));
            }
        }
    }
    std::vector<LeftoverApp> apps;
    // Judging waits until all folders are gathered, because a group's verdict rests on all its
    // candidates and items. Each key in order was put into groups, so at always finds it.
    for (const auto& key : order)
        if (auto app = appEntry(groups.at(key), inputs))
            apps.push_back(std::move(*app));
    return LeftoverReport(std::move(apps), std::move(unidentified), std::move(unreadable));
}

std::optional<LeftoverApp> LeftoverFinder::appEntry(const Group& group, const Inputs& inputs) {
    const auto answer = inputs.presence.combinedAnswer(group.candidates);
    if (answer.isInstalled())
        return std::nullopt;
    LeftoverApp app;
    // The first candidate met gives the app its displayed identifier.
    app.identifier = group.candidates.empty() ? std::string() : group.candidates.front().identifier;
    // A doubt from the presence snapshot stands as it is. Recent changes are looked up only for an
    // app that would otherwise be gone, and the first item with such a doubt is enough to keep it.
    if (const auto* doubt = answer.doubt()) {
        app.doubt = *doubt;
    } else if (inputs.recentChange) {
        for (const auto& item : group.items)
            if (auto doubt = inputs.recentChange(item.path)) {
                app.doubt = std::move(*doubt);
                break;
            }
    }
    app.items = group.items;
    sortItems(app.items);
    for (const auto& candidate : group.candidates)
        if (candidate.appGroup)
            app.appGroups.push_back(*candidate.appGroup);
    // Only a kept app gets a related app, since the lookup needs the doubt.
    if (app.doubt)
        app.relatedApp = inputs.related.relatedApp(app.identifier, *app.doubt);
    return app;
}

LeftoverReport LeftoverFinder::refresh(const LeftoverSources& sources, const Scope& scope) {
    // One list of installed apps serves both the presence snapshot and the related apps, so the
    // two agree with each other. Without a source it is empty.
    const auto installed = sources.installedApps ? sources.installedApps() : std::vector<InstalledApp>{};
    auto [presence, names] = sources.presence(scope.running, installed);
    const auto claims = LeftoverClaims::build(scope.tree, scope.rules, scope.context);
    const FolderIndex index(scope.tree, scope.rules, scope.denied);
    const auto related = RelatedApps::build(installed);
    // The inputs refer to locals of this method, and the isClaimed callback captures them by
    // reference. That holds because run finishes before they go and returns a report made of its
    // own values.
    return run(
        {.index = index,
         .rules = scope.rules,
         .presence = presence,
         .installedNames = std::move(names),
         .isClaimed =
             [&](const std::string& path) { return claims.isClaimed(path, scope.moved, scope.ignored); },
         .recentChange = sources.recentChange,
         .related = related});
}

} // namespace kelvarin
