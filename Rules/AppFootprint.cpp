/*
 * Works out what each installed application keeps on disk by turning footprint rules into names to
 * look for in the rule folders. For each application, build takes the values from
 * placeholderValues, matches them against the listed names of a rule's parent folder and adds an
 * item with size, risk and evidence for each hit. The folder index, the resolved parents and the
 * name maps live for one build call and serve all its applications. Sharing can only be judged
 * once every footprint exists, so markShared runs last. Rows and totals are computed from the
 * items on request and not stored.
 */
#include "Rules/AppFootprint.h"

#include "FileSystemPrimitives/PathComponents.h"
#include "Rules/FolderIndex.h"
#include "Rules/LinuxFootprintRules.h"
#include "StorageEngine/CanonicalText.h"

#include <algorithm>
#include <unordered_set>

namespace kelvarin {

namespace {

// Counts dots plus one, so "org.gnome.TextEditor" has 3 parts and an ID without a dot, even an
// empty one, has 1.
std::size_t dotParts(std::string_view id) {
    return static_cast<std::size_t>(std::ranges::count(id, '.')) + 1;
}

bool isFlatpak(AppSourceKind kind) {
    return kind == AppSourceKind::flatpakUser || kind == AppSourceKind::flatpakSystem;
}

// A listing's names by canonical form, so a whole-name rule finds its entry by look-up rather than
// by comparing every name with every application's value.
using NamesByKey = std::unordered_map<std::string, std::vector<const std::string*>>;

// The listing must have names, which build checks first. The cache is keyed by the listing's
// address and holds pointers to its names, so listings must neither move nor die before it. The
// returned reference survives later insertions, because a rehash of an unordered_map does not move
// its elements.
const NamesByKey& namesByKey(const FolderIndex::Listing& listing,
                             std::unordered_map<const FolderIndex::Listing*, NamesByKey>& cache) {
    const auto found = cache.find(&listing);
    if (found != cache.end())
        return found->second;
    NamesByKey& made = cache[&listing];
    for (const std::string& name : *listing.names)
        made[CanonicalText::key(name)].push_back(&name);
    return made;
}

} // namespace

std::vector<std::pair<std::string, AppDataGroup>> AppFootprint::placeholderValues(const InstalledApp& app,
                                                                                  const FootprintRule& rule) {
    const AppDataGroup group = rule.group;
    std::vector<std::pair<std::string, AppDataGroup>> values;
    const auto add = [&](const std::optional<std::string>& value) {
        if (value && !value->empty())
            values.emplace_back(*value, group);
    };
    switch (rule.match) {
    case FootprintMatch::bundleID: {
        add(app.bundleID);
        // Matches of embedded bundles are shown as extensions, whatever the rule's group. For a
        // caches rule the app's own ID stays in caches and an embedded ID goes to extensions; a
        // rule in the group other keeps both there.
        const AppDataGroup embedded =
            group == AppDataGroup::other ? AppDataGroup::other : AppDataGroup::extensions;
        for (const auto& id : app.embeddedBundleIDs)
            values.emplace_back(id, embedded);
        break;
    }
    case FootprintMatch::appName: {
        // The set folds a display name and a file name that are equal into one value; when they
        // differ, both are tried.
        std::set<std::string> names{app.name, withoutExtension(nameOf(app.path))};
        std::erase_if(names, [](const std::string& n) { return n.empty(); });
        for (const auto& name : names)
            values.emplace_back(name, group);
        break;
    }
    case FootprintMatch::appGroup:
        for (const auto& appGroup : app.signature.appGroups)
            values.emplace_back(appGroup, group);
        break;
    // Gives no values, because build adds the application's own path directly and skips these
    // rules in its matching loop.
    case FootprintMatch::bundlePath:
        break;
    case FootprintMatch::flatpakID:
        if (isFlatpak(app.kind))
            add(app.bundleID);
        break;
    case FootprintMatch::snapName:
        if (app.kind == AppSourceKind::snap)
            add(app.bundleID);
        break;
    case FootprintMatch::desktopID: {
        // With a minimum of 3, "org.gnome.TextEditor" passes and "editor" does not. The clamp to 0
        // comes before the cast, since a negative minimum would turn into a huge unsigned number
        // and reject every ID.
        const auto addID = [&](const std::string& id) {
            if (dotParts(id) >= static_cast<std::size_t>(std::max(rule.minimumIDParts, 0)))
                add(id);
        };
        if (app.desktopID)
            addID(*app.desktopID);
        for (const std::string& id : app.otherDesktopIDs)
            addID(id);
        break;
    }
    case FootprintMatch::execName:
        add(app.execName);
        break;
    // No hash is computed here: the integration IDs are passed on as the application holds them.
    case FootprintMatch::md5:
        add(app.integrationID);
        for (const std::string& id : app.otherIntegrationIDs)
            add(id);
        break;
    }
    return values;
}

std::unordered_map<std::string, AppFootprint>
AppFootprint::build(const std::vector<InstalledApp>& apps, const ScanTree& tree, const RuleSet& rules,
                    const std::vector<std::string>& unreadableFolders) {
    const FolderIndex index(tree, rules, unreadableFolders);
    std::unordered_map<const FolderIndex::Listing*, NamesByKey> keyed;
    std::unordered_map<std::string, std::string> resolvedParents;
    // Parents are resolved once per rule, not once per application. Rule IDs must be distinct, or
    // a later rule would use the parent of the first one with its ID. The matching loop skips the
    // same bundlePath rules, so its at() finds an entry each time.
    for (const FootprintRule& rule : rules.footprintRules) {
        if (rule.match != FootprintMatch::bundlePath)
            resolvedParents.try_emplace(rule.id, rules.resolveParent(rule));
    }

    std::unordered_map<std::string, AppFootprint> result;
    for (const InstalledApp& app : apps) {
        const auto bundleRule = std::ranges::find_if(rules.footprintRules, [&](const FootprintRule& rule) {
            return rule.match == FootprintMatch::bundlePath && rule.appliesTo(app.kind);
        });
        const bool hasBundleRule = bundleRule != rules.footprintRules.end();
        AppFootprint footprint;
        // A system application is protected whatever the rule says; otherwise the first applicable
        // bundle rule sets the risk, and without one it is review. The index is asked for a size
        // only when the application brings none.
        FootprintItem bundle{
            .path = app.path,
            .group = AppDataGroup::bundle,
            .bytes = app.bundleBytes ? app.bundleBytes : index.allocatedSize(app.path).bytes,
            .ruleID = hasBundleRule ? std::optional<std::string>(bundleRule->id) : std::nullopt,
            .confidence = Confidence::high,
            .risk = app.source == InstalledApp::Source::system ? Risk::protected_
                    : hasBundleRule                            ? bundleRule->risk
                                                               : Risk::review,
            .evidence = hasBundleRule ? bundleRule->evidence : std::string("The app itself."),
        };
        footprint.items.push_back(std::move(bundle));
        // Starting with the application's own path keeps a rule from adding it again. A path hit
        // by several rules or values stays with the first, so rule order decides its group,
        // confidence and evidence.
        std::unordered_set<std::string> taken{app.path};

        for (const FootprintRule& rule : rules.footprintRules) {
            if (rule.match == FootprintMatch::bundlePath || !rule.appliesTo(app.kind))
                continue;
            const auto values = placeholderValues(app, rule);
            if (values.empty())
                continue;
            const auto listings = index.listings(resolvedParents.at(rule.id));
            for (const FolderIndex::Listing* listing : listings) {
                // Without names no value can be tried, so the rule's own group is marked as
                // unchecked and the remaining folders are still searched.
                if (!listing->names) {
                    footprint.unchecked.insert(rule.group);
                    continue;
                }
                const auto consider = [&](const std::string& name, AppDataGroup group) {
                    if (isSharedDataName(name))
                        return;
                    std::string path = joinPath(listing->path, name);
                    if (!taken.insert(path).second)
                        return;
                    // The size is read before the path is moved into the item. An incomplete size
                    // still gives an item, but also marks the group of the matched value.
                    const auto size = index.allocatedSize(path);
                    if (size.incomplete)
                        footprint.unchecked.insert(group);
                    footprint.items.push_back({
                        .path = std::move(path),
                        .group = group,
                        .bytes = size.bytes,
                        .ruleID = rule.id,
                        .confidence = rule.usesAppName() ? Confidence::medium : Confidence::high,
                        .risk = rule.risk,
                        .evidence = rule.evidence,
                    });
                };
                for (const auto& [value, group] : values) {
                    // A complete name is looked up by its canonical key, and one key can lead to
                    // several entries. Only rules that give no complete name for the value have to
                    // test every name in the folder.
                    if (const auto whole = rule.name(value)) {
                        const NamesByKey& names = namesByKey(*listing, keyed);
                        const auto found = names.find(CanonicalText::key(*whole));
                        if (found != names.end()) {
                            for (const std::string* name : found->second)
                                consider(*name, group);
                        }
                        continue;
                    }
                    for (const std::string& name : *listing->names) {
                        if (rule.matches(name, value))
                            consider(name, group);
                    }
                }
            }
        }
        // If two applications have the same path, the later one replaces the earlier footprint.
        result.insert_or_assign(app.path, std::move(footprint));
    }
    markShared(result);
    return result;
}

// The first pass counts paths and the second sets the flags. Since build puts a path into a
// footprint only once, a count of 2 means two applications hold it, and both items are marked.
// Flags are set but never cleared.
void AppFootprint::markShared(std::unordered_map<std::string, AppFootprint>& footprints) {
    std::unordered_map<std::string, int> counts;
    for (const auto& [path, footprint] : footprints) {
        for (const auto& item : footprint.items) {
            if (item.group != AppDataGroup::bundle)
                ++counts[item.path];
        }
    }
    for (auto& [path, footprint] : footprints) {
        for (auto& item : footprint.items) {
            if (item.group != AppDataGroup::bundle && counts[item.path] > 1)
                item.isShared = true;
        }
    }
}

std::vector<AppFootprint::GroupRow> AppFootprint::groups() const {
    std::vector<GroupRow> rows;
    for (const auto& item : items) {
        auto row = std::ranges::find(rows, item.group, &GroupRow::group);
        if (row == rows.end()) {
            rows.push_back({item.group, {}, 0});
            // The push_back may have moved the rows, so the iterator is taken afresh.
            row = std::prev(rows.end());
        }
        row->items.push_back(item);
        // An unknown size counts as 0, so a row's total can be lower than what is on disk.
        row->bytes += item.bytes.value_or(0);
    }
    std::ranges::stable_sort(rows, [](const GroupRow& a, const GroupRow& b) {
        if (a.bytes != b.bytes)
            return a.bytes > b.bytes;
        return name(a.group) < name(b.group);
    });
    // Added after the sort so that empty rows stay at the end. An unchecked group that has items
    // already has its row and gets no second one.
    for (const AppDataGroup group : enumCases<AppDataGroup>()) {
        if (unchecked.contains(group) && std::ranges::find(rows, group, &GroupRow::group) == rows.end())
            rows.push_back({group, {}, 0});
    }
    return rows;
}

std::int64_t AppFootprint::bundleBytes() const {
    std::int64_t total = 0;
    for (const auto& item : items) {
        if (item.group == AppDataGroup::bundle)
            total += item.bytes.value_or(0);
    }
    return total;
}

// Shared items count in full for each application: if two share 100 MB, adding up their results
// gives 200 MB.
std::int64_t AppFootprint::dataBytes() const {
    std::int64_t total = 0;
    for (const auto& item : items) {
        if (item.group != AppDataGroup::bundle)
            total += item.bytes.value_or(0);
    }
    return total;
}

// An unchecked group makes this false, because the unread part could hold data. A footprint
// without items and unchecked groups gives true.
bool AppFootprint::isBundleOnly() const {
    return unchecked.empty() && std::ranges::all_of(items, [](const FootprintItem& item) {
               return item.group == AppDataGroup::bundle;
           });
}

} // namespace kelvarin
