/*
 * Turns the folders and files matched by the cleanup rules into a report grouped by tool. Matches
 * are sorted into buckets by rule and state, each bucket becomes an item, items are gathered under
 * their rule's ecosystem, and places that hold a tool's own objects are added last as anchored
 * items. Loaded inventories are attached afterwards to a copy of a tool, and narrowed reports are
 * made from existing tools without matching again. Byte totals, classes and ids are computed on
 * demand from the item's fields, so attaching an inventory can change them. Sums saturate instead
 * of overflowing.
 */
#include "Features/ToolCards/DeveloperReport.h"

#include "FileSystemPrimitives/PathComponents.h"
#include "Rules/DeveloperCatalog.h"
#include "Rules/RuleMatcher.h"
#include "Rules/UnicodeText.h"
#include "StorageEngine/SaturatingAdd.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace kelvarin {

namespace {

// Compared with the rule id in includesPnpmStore, so it has to stay equal to the id the rule set
// uses.
constexpr std::string_view pnpmStoreRuleID = "node.pnpm-store";

// The word an item key ends in: the usage word, else the retention word, else nothing.
std::string keyOf(std::string_view ruleID, std::optional<ProjectUsage> usage,
                  std::optional<RetentionState> retention) {
    // build files entries under this key and looks them up again with the same function, so both
    // sides must pass matching states. Usage wins when both are set. A plain rule's key still ends
    // in a bare "#", which DeveloperItem::id leaves off.
    std::string key(ruleID);
    key += '#';
    if (usage)
        key += name(*usage);
    else if (retention)
        key += name(*retention);
    return key;
}

// The variants a rule's items come in: project usages, retention states, or one plain item.
struct Variant {
    // At most one of the two is set in the variants made below; both empty stands for the plain
    // item.
    std::optional<ProjectUsage> usage;
    std::optional<RetentionState> retention;
};

// The order matters: build gives the unreadable mark to the first variant it makes an item for.
// The project test comes before keepRecent, just as keyOf prefers usage to retention, so a rule
// with both is still found under its usage keys.
std::vector<Variant> variantsOf(const CleanupRule& rule) {
    if (rule.project) // entries of ignored projects never reach the report
        return {{ProjectUsage::inactive, {}}, {ProjectUsage::active, {}}, {ProjectUsage::unknown, {}}};
    if (rule.keepRecent)
        return {{{}, RetentionState::old}, {{}, RetentionState::recent}, {{}, RetentionState::unknown}};
    return {{}};
}

// The base folders of the rule's recursive patterns that hold one of the entries.
std::vector<std::string> projectRootsOf(const CleanupRule& rule, const RuleSet& rules,
                                        const std::vector<DeveloperEntry>& entries) {
    std::vector<std::string> roots;
    // A root of "/" becomes an empty prefix, since the bases begin with their own slash and "/" +
    // "/home/me/src" would double it.
    const std::string prefix = rules.root == "/" ? std::string() : rules.root;
    for (const std::string& pattern : rule.paths) {
        const std::size_t deep = pattern.find("/**");
        if (deep == std::string::npos)
            continue;
        std::string base = pattern.substr(0, deep);
        if (base.starts_with("~/"))
            base = rules.home + base.substr(1);
        const std::string candidate = prefix + base;
        const bool holdsEntry = std::ranges::any_of(entries, [&candidate](const DeveloperEntry& entry) {
            return pathLiesBelow(entry.path, candidate);
        });
        // Several patterns can share one base, so a root is added only once, in the order of the
        // rule's patterns.
        if (holdsEntry && std::ranges::find(roots, candidate) == roots.end())
            roots.push_back(candidate);
    }
    return roots;
}

DeveloperTool& toolOf(std::vector<DeveloperTool>& tools, std::unordered_map<std::string, std::size_t>& index,
                      const std::string& ecosystem) {
    // The size before the push is the position the new tool will get, so index and vector stay in
    // step as long as tools are only appended. The returned reference holds only until the next
    // tool is added, because growing the vector may move its elements.
    const auto [at, isNew] = index.try_emplace(ecosystem, tools.size());
    if (isNew)
        tools.push_back(DeveloperTool{ecosystem, {}, false});
    return tools[at->second];
}

// Docker Desktop's objects (and every other tool's items) first, then Docker Engine's, then
// rootless Docker's: each engine's rows stand together under its own texts.
int engineRank(const DeveloperItem& item) {
    const auto engine = item.engine();
    if (!engine || *engine == dockerDesktopEngine)
        return 0;
    return *engine == "default" ? 1 : 2;
}

// The report order: items by entry bytes, largest first, equal by engine and key; tools by bytes,
// equal by ecosystem. Items with nothing to show and tools without items are dropped. Stable.
std::vector<DeveloperTool> ordered(std::vector<DeveloperTool> tools) {
    for (DeveloperTool& tool : tools) {
        // Runs before the sort keys are taken, so the indices below refer to the items that
        // remain. An unreadable or anchored item stays even with no entries, since it still has
        // something to tell.
        std::erase_if(tool.items, [](const DeveloperItem& item) {
            return item.entries.empty() && !item.isUnreadable && !item.isAnchored();
        });
        // Keys are computed once per item because id() builds a string and entryBytes() walks the
        // entries. Anchored items without entries all have 0 here, whatever their objects weigh,
        // so engine rank and then id decide among them.
        std::vector<std::tuple<std::int64_t, int, std::string>> keys;
        std::vector<std::size_t> order(tool.items.size());
        for (std::size_t i = 0; i < tool.items.size(); ++i) {
            keys.emplace_back(tool.items[i].entryBytes(), engineRank(tool.items[i]), tool.items[i].id());
            order[i] = i;
        }
        // Only indices are sorted; the items are moved into place once afterwards. With entry
        // bytes 500, 0 and 0, where the last two belong to "default" and Docker Desktop, the
        // result is the 500 item, then Docker Desktop's, then "default".
        std::ranges::stable_sort(order, [&keys](std::size_t a, std::size_t b) {
            const auto& [bytesA, rankA, idA] = keys[a];
            const auto& [bytesB, rankB, idB] = keys[b];
            if (bytesA != bytesB)
                return bytesA > bytesB;
            return std::tie(rankA, idA) < std::tie(rankB, idB);
        });
        std::vector<DeveloperItem> items;
        items.reserve(order.size());
        for (const std::size_t i : order)
            items.push_back(std::move(tool.items[i]));
        tool.items = std::move(items);
    }
    std::erase_if(tools, [](const DeveloperTool& tool) { return tool.items.empty(); });
    // Tools are weighed by bytes(), which unlike the item order also includes offerable objects
    // that no entry counts. The comparison reads the ecosystem from tools, so nothing may be moved
    // out of it until the sort is done.
    std::vector<std::pair<std::int64_t, std::size_t>> order;
    for (std::size_t i = 0; i < tools.size(); ++i)
        order.emplace_back(tools[i].bytes(), i);
    std::ranges::stable_sort(order, [&tools](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first > b.first;
        return tools[a.second].ecosystem < tools[b.second].ecosystem;
    });
    std::vector<DeveloperTool> sorted;
    sorted.reserve(tools.size());
    for (const auto& [bytes, i] : order)
        sorted.push_back(std::move(tools[i]));
    return sorted;
}

std::int64_t sizeOf(const std::vector<DeveloperEntry>& entries) {
    std::int64_t sum = 0;
    for (const DeveloperEntry& entry : entries)
        sum = saturatingAdd(sum, entry.size);
    return sum;
}

} // namespace

// The first test that applies decides: a protected rule is kept even if it is analysis only and
// has an app, so the manage status appears only for unprotected rules.
DeveloperStatus DeveloperStatus::ofRule(const CleanupRule& rule, const std::optional<std::string>& app) {
    if (rule.risk == Risk::protected_)
        return of(Kind::keep);
    if (rule.action == RuleAction::analysisOnly)
        return app ? manage(*app) : of(Kind::keep);
    if (rule.risk == Risk::low && rule.confidence == Confidence::high)
        return of(Kind::safe);
    return of(Kind::check);
}

std::string DeveloperItem::id() const {
    // The plain case uses the bare rule id rather than keyOf, which would leave a trailing "#".
    // The engine suffix comes from engine(), so it can change once listed objects bring a context
    // of their own.
    std::string id = !usage && !retention ? rule->id : keyOf(rule->id, usage, retention);
    if (const auto at = engine(); at && *at != dockerDesktopEngine)
        id += "@" + *at;
    return id;
}

std::optional<std::string> DeveloperItem::engine() const {
    if (!anchor || !rule->objects || !isDocker(*rule->objects))
        return std::nullopt;
    // The first object with a context speaks for the whole item. The folder is only the fallback,
    // used while no inventory is attached or when its objects carry no context.
    for (const DeveloperObject& object : objects)
        if (object.object.context)
            return object.object.context;
    return dockerEngineAt(anchor->path);
}

// The exact path has to be tested first, because "/var/lib/docker" also ends in "/docker" and
// would otherwise be called "rootless". Trailing slashes are removed beforehand, so
// "/var/lib/docker/" gives "default" too.
std::string dockerEngineAt(std::string_view folder) {
    folder = withoutTrailingSlashes(folder);
    if (folder == "/var/lib/docker")
        return "default";
    if (folder.ends_with("/docker"))
        return "rootless";
    return std::string(dockerDesktopEngine);
}

std::vector<DeveloperItem> DeveloperItem::anchorItems(const ScanTree& tree, const RuleSet& rules) {
    std::vector<DeveloperItem> items;
    // These items start with no entries and no objects: the objects come with
    // attachingInventories, and countedByEntries stays false until build compares the anchor with
    // the entries' paths.
    for (const ObjectAnchor& anchor : RuleMatcher::objectAnchors(rules, tree)) {
        DeveloperItem item;
        item.rule = SharedRule(anchor.rule);
        item.anchor = DeveloperAnchor{tree.rawPath(anchor.node), anchor.allocatedSize};
        items.push_back(std::move(item));
    }
    return items;
}

std::optional<DeveloperItem::Date> DeveloperItem::lastChange() const {
    std::optional<Date> newest;
    for (const DeveloperEntry& entry : entries)
        if (!newest || entry.activity() > *newest)
            newest = entry.activity();
    return newest;
}

// The order of the tests is the order of precedence: retention, then usage, then the rule. Old and
// inactive items match none of the early returns and take the rule's status, which is the only
// case that needs the catalog's app.
std::optional<DeveloperStatus> DeveloperItem::status() const {
    using Kind = DeveloperStatus::Kind;
    if (entries.empty() && isUnreadable)
        return std::nullopt;
    if (retention == RetentionState::recent)
        return DeveloperStatus::of(Kind::recent);
    if (retention == RetentionState::unknown)
        return DeveloperStatus::of(Kind::unchecked);
    if (usage == ProjectUsage::active)
        return DeveloperStatus::of(Kind::inUse);
    if (usage == ProjectUsage::ignored)
        return DeveloperStatus::of(Kind::keep);
    if (usage == ProjectUsage::unknown)
        return DeveloperStatus::of(Kind::unchecked);
    return DeveloperStatus::ofRule(*rule, DeveloperCatalog::item(rule->id).app);
}

// Follows the same precedence as status(), but always gives an answer: an unreadable item without
// entries has no status yet still falls in a class. In use, ignored, recent, unknown and
// app-managed items all come together under keep.
DeveloperClass DeveloperItem::reportClass() const {
    if (retention == RetentionState::recent || retention == RetentionState::unknown)
        return DeveloperClass::keep;
    if (usage && usage != ProjectUsage::inactive)
        return DeveloperClass::keep;
    if (rule->risk == Risk::protected_ || rule->action == RuleAction::analysisOnly)
        return DeveloperClass::keep;
    if (rule->risk == Risk::low && rule->confidence == Confidence::high)
        return DeveloperClass::safe;
    return DeveloperClass::check;
}

std::int64_t DeveloperItem::entryBytes() const {
    return sizeOf(entries);
}

std::int64_t DeveloperItem::offerableBytes() const {
    if (!isAnchored())
        return entryBytes();
    // An anchored item offers 0 until an inventory is attached. An object whose size is not known
    // adds 0, so the sum can be lower than what the objects really take.
    std::int64_t sum = 0;
    for (const DeveloperObject& object : objects)
        if (!object.blocked)
            sum = saturatingAdd(sum, object.object.bytes.value_or(0));
    return sum;
}

std::int64_t DeveloperItem::countedBytes() const {
    // Without an anchor, offerableBytes() is the entries' sum again, and adding it would count
    // them twice. For an anchored item without entries whose objects hold 10 bytes free and 3
    // blocked, the result is 10, or 0 when countedByEntries is set.
    if (!anchor || anchor->countedByEntries)
        return entryBytes();
    return saturatingAdd(entryBytes(), offerableBytes());
}

std::vector<ToolObject> DeveloperItem::offerableObjects(const HeldInReview& heldInReview) const {
    std::vector<ToolObject> offered;
    // Only rules cleaned by a tool command have objects to offer; the others return an empty list
    // whatever is attached.
    if (rule->risk == Risk::protected_ || rule->action != RuleAction::toolCommand)
        return offered;
    if (!inventory || !inventory->listing())
        return offered;
    // The callback may be empty, which means nothing is held. It is tested before the call because
    // calling an empty std::function throws.
    for (const DeveloperObject& object : objects)
        if (!object.blocked && !(heldInReview && heldInReview(rule->id, object.object)))
            offered.push_back(object.object);
    return offered;
}

std::int64_t DeveloperTool::bytes() const {
    std::int64_t sum = 0;
    // Depends on the attached inventories: an anchor that no entry counts adds nothing before its
    // objects are known, so the same tool can weigh more after attachingInventories.
    for (const DeveloperItem& item : items)
        sum = saturatingAdd(sum, item.countedBytes());
    return sum;
}

std::optional<DataCategory> DeveloperTool::category() const {
    // "First" follows the item order, so for tools from build or derive the item with the most
    // entry bytes is asked first.
    for (const DeveloperItem& item : items)
        if (item.rule->category)
            return item.rule->category;
    return std::nullopt;
}

std::vector<std::string> DeveloperTool::engines() const {
    std::vector<std::string> engines;
    for (const DeveloperItem& item : items)
        if (auto engine = item.engine(); engine && std::ranges::find(engines, *engine) == engines.end())
            engines.push_back(std::move(*engine));
    return engines;
}

std::vector<std::string> DeveloperTool::folders() const {
    std::vector<std::string> folders;
    // The set only answers whether a path was seen; the vector keeps the order in which paths
    // first appear.
    std::set<std::string> seen;
    const auto add = [&](std::string_view path) {
        if (seen.emplace(path).second)
            folders.emplace_back(path);
    };
    for (const DeveloperItem& item : items) {
        if (item.anchor)
            add(item.anchor->path);
        // For project rules the search roots stand in for the entries, which would otherwise list
        // a folder for every single project.
        if (item.rule->project) {
            for (const std::string& root : item.projectRoots)
                add(root);
            continue;
        }
        const bool byFolder = std::ranges::all_of(
            item.rule->paths, [](const std::string& pattern) { return pattern.ends_with("/*"); });
        for (const DeveloperEntry& entry : item.entries)
            add(byFolder ? parentOf(entry.path) : std::string_view(entry.path));
    }
    return folders;
}

std::string inventoryKey(const std::string& ruleID, const std::string& folder) {
    // For example, "docker.build-cache" at "/var/lib/docker" is kept under
    // "docker.build-cache|/var/lib/docker". States must be stored under this same key, or
    // attachingInventories will not find them.
    if (ruleID.starts_with("docker."))
        return ruleID + "|" + folder;
    return ruleID;
}

DeveloperTool DeveloperTool::attachingInventories(const InventoryStates& states) const {
    DeveloperTool tool{ecosystem, {}, needsPermission};
    tool.items.reserve(items.size());
    // Works on copies, so the original tool is left as it was. Item order is kept even though
    // totals may change; only ordered() sorts. An item with no state under its key is passed on
    // unchanged.
    for (const DeveloperItem& original : items) {
        DeveloperItem item = original;
        const auto state = states.find(inventoryKey(item.rule->id, item.anchor ? item.anchor->path : ""));
        if (state != states.end()) {
            // The state is attached even when it has no listing. The list is then empty, which
            // clears the entries' objects or the item's objects instead of leaving older ones in
            // place.
            item.inventory = state->second;
            const auto* listing = state->second.listing();
            const SharedList<DeveloperObject> listed =
                listing ? listing->objects : SharedList<DeveloperObject>();
            if (!item.rule->objects) {
                // Objects that are folders of their own (simulator devices) sit on their entries.
                std::unordered_map<std::string_view, const DeveloperObject*> byFolder;
                // The pointers refer to objects in the list held by listed, which outlives the
                // map. If two objects name the same folder, the first one is used. Entries match
                // by exact path, and one without a partner has its object reset.
                for (const DeveloperObject& object : listed)
                    if (object.folder)
                        byFolder.try_emplace(*object.folder, &object);
                for (DeveloperEntry& entry : item.entries) {
                    const auto found = byFolder.find(entry.path);
                    entry.object = found == byFolder.end() ? std::nullopt
                                                           : std::optional<DeveloperObject>(*found->second);
                }
            } else if (std::ranges::all_of(listed, [&](const DeveloperObject& object) {
                           return object.object.kind == *item.rule->objects;
                       })) {
                item.objects = listed; // the inventory's own list, not a copy
            } else {
                // The listing mixes kinds, so the item gets its own filtered list in the listing's
                // order. An empty listing never comes here, since all_of is true for it.
                std::vector<DeveloperObject> ofKind;
                for (const DeveloperObject& object : listed)
                    if (object.object.kind == *item.rule->objects)
                        ofKind.push_back(object);
                item.objects = std::move(ofKind);
            }
        }
        tool.items.push_back(std::move(item));
    }
    return tool;
}

DeveloperReport DeveloperReport::build(const ScanTree& tree, const RuleSet& rules,
                                       const MatchContext& context,
                                       const std::vector<InaccessibleItem>& inaccessible) {
    const RuleMatcher matcher(rules);
    std::vector<RuleMatch> matches = RuleMatcher::outermost(matcher.match(tree, context), tree);

    // Buckets entries by rule and state, so each variant below can collect its own with one
    // lookup.
    std::unordered_map<std::string, std::vector<DeveloperEntry>> entriesByKey;
    for (RuleMatch& match : matches) {
        const NodeID node = match.node;
        DeveloperEntry entry;
        entry.path = tree.rawPath(node);
        entry.name = std::string(tree.nameBytes(node));
        entry.size = match.allocatedSize;
        entry.modified = tree.modificationDate(node);
        if (match.project) {
            entry.projectName = std::string(lastComponent(match.project->path));
            entry.lastUsed = match.project->lastActivity;
        } else if (match.rule->id == "xcode.derived-data") {
            entry.projectName = DeveloperCatalog::derivedDataProjectName(entry.name);
        }
        // The key must be made before the match is moved into the entry, since it reads the
        // match's rule, project and retention. Entries of ignored projects get a key that no
        // variant asks for, so they stay behind in the map.
        const std::string key =
            keyOf(match.rule->id, match.project ? std::optional(match.project->usage) : std::nullopt,
                  match.retention ? std::optional(match.retention->state) : std::nullopt);
        entry.match = std::move(match);
        entriesByKey[key].push_back(std::move(entry));
    }

    std::vector<DeveloperTool> tools;
    std::unordered_map<std::string, std::size_t> toolIndex;
    for (const CleanupRule& rule : rules.cleanupRules) {
        std::vector<const InaccessibleItem*> unreadable;
        // The patterns are expanded only when the scan reported inaccessible items. Any reason
        // makes a place count as unreadable here, while needsPermission below is set only for a
        // denied permission.
        if (!inaccessible.empty()) {
            const auto patterns = rules.patterns(rule.paths);
            for (const InaccessibleItem& item : inaccessible)
                if (std::ranges::any_of(patterns,
                                        [&item](const PathPattern& p) { return p.matches(item.path); }))
                    unreadable.push_back(&item);
        }
        std::vector<DeveloperItem> made;
        std::optional<SharedRule> shared;
        for (const Variant& variant : variantsOf(rule)) {
            auto found = entriesByKey.find(keyOf(rule.id, variant.usage, variant.retention));
            const bool hasEntries = found != entriesByKey.end() && !found->second.empty();
            // True only while no item has been made, so the first variant gets an item even
            // without entries. A project rule with an unreadable place and only active entries
            // yields two items: an empty inactive one that carries the mark, then the active one.
            const bool firstUnreadable = made.empty() && !unreadable.empty();
            if (!hasEntries && !firstUnreadable)
                continue;
            // The rule's items share one rule object, taken from a match where the first item has
            // one. It must be read before the entries are moved out below.
            if (!shared)
                shared = hasEntries ? found->second.front().match->rule : SharedRule(rule);
            DeveloperItem item;
            item.rule = *shared;
            if (hasEntries)
                item.entries = std::move(found->second);
            item.isUnreadable = firstUnreadable;
            item.usage = variant.usage;
            item.retention = variant.retention;
            // Uses the item's entries, as the bucket they came from has already been emptied by
            // the move.
            if (rule.project)
                item.projectRoots = projectRootsOf(rule, rules, item.entries);
            made.push_back(std::move(item));
        }
        if (made.empty())
            continue;
        DeveloperTool& tool = toolOf(tools, toolIndex, rule.ecosystem);
        for (DeveloperItem& item : made)
            tool.items.push_back(std::move(item));
        if (std::ranges::any_of(unreadable, [](const InaccessibleItem* item) {
                return item->reason.kind == InaccessibleItem::Reason::Kind::permissionDenied;
            }))
            tool.needsPermission = true;
    }
    // Gathered after all rule items exist and before anchors are added, so each anchor is compared
    // with the entries of every tool, not just its own.
    std::vector<std::string> entryPaths;
    for (const DeveloperTool& tool : tools)
        for (const DeveloperItem& item : tool.items)
            for (const DeveloperEntry& entry : item.entries)
                entryPaths.push_back(entry.path);
    for (DeveloperItem& item : DeveloperItem::anchorItems(tree, rules)) {
        const std::string& at = item.anchor->path;
        // The slash check keeps siblings apart: "/a/docker-old" starts with "/a/docker" but does
        // not lie in it. The index is valid because the inner path is longer whenever the sizes
        // differ.
        const auto within = [](const std::string& inner, const std::string& outer) {
            return inner.starts_with(outer) && (inner.size() == outer.size() || inner[outer.size()] == '/');
        };
        // Both directions count: an entry around the anchor includes its bytes, and an entry
        // inside it has already counted part of them. Adding the objects as well would count that
        // space twice.
        item.anchor->countedByEntries = std::ranges::any_of(
            entryPaths, [&](const std::string& path) { return within(at, path) || within(path, at); });
        const std::string ecosystem = item.rule->ecosystem;
        toolOf(tools, toolIndex, ecosystem).items.push_back(std::move(item));
    }

    DeveloperReport report;
    report.tools = ordered(std::move(tools));
    // Holds views into the ecosystems of report.tools, so that vector must not change while the
    // set is in use. It is filled after ordered(), which drops tools left without items.
    std::set<std::string_view> present;
    for (const DeveloperTool& tool : report.tools)
        present.insert(tool.ecosystem);
    // Several rules can share an ecosystem, hence the search for one already listed. Tools that
    // the catalog says do not exist here are not reported as absent.
    for (const CleanupRule& rule : rules.cleanupRules)
        if (!present.contains(rule.ecosystem) && DeveloperCatalog::existsHere(rule.ecosystem) &&
            std::ranges::find(report.absent, rule.ecosystem) == report.absent.end())
            report.absent.push_back(rule.ecosystem);
    // Pairs each id with its display name so the sort needs no catalog lookups. The ids are moved
    // out and back, which leaves report.absent with emptied strings until it is cleared and
    // refilled.
    std::vector<std::pair<std::string, std::string>> named;
    for (std::string& ecosystem : report.absent)
        named.emplace_back(DeveloperCatalog::tool(ecosystem).name, std::move(ecosystem));
    std::ranges::stable_sort(
        named, [](const auto& a, const auto& b) { return UnicodeText::standardLess(a.first, b.first); });
    report.absent.clear();
    for (auto& [toolName, ecosystem] : named)
        report.absent.push_back(std::move(ecosystem));
    report.tree = std::make_shared<const ScanTree>(tree);
    return report;
}

// The filters are independent, and an empty one lets everything through. The class is checked on
// the whole item before entries are removed.
DeveloperReport DeveloperReport::derive(std::optional<DeveloperClass> kind, std::optional<Date> cutoff,
                                        const std::set<std::string>& moved,
                                        const std::vector<DeveloperTool>& tools) {
    std::vector<DeveloperTool> kept;
    for (const DeveloperTool& tool : tools) {
        DeveloperTool narrowed{tool.ecosystem, {}, tool.needsPermission};
        for (const DeveloperItem& item : tool.items) {
            if (kind && item.reportClass() != *kind)
                continue;
            if (cutoff && item.isAnchored())
                continue;
            DeveloperItem copy = item;
            if (cutoff)
                std::erase_if(copy.entries,
                              [&cutoff](const DeveloperEntry& entry) { return entry.activity() >= *cutoff; });
            if (!moved.empty())
                std::erase_if(copy.entries,
                              [&moved](const DeveloperEntry& entry) { return moved.contains(entry.path); });
            // An unreadable item stays even when the filters removed all its entries. A tool left
            // with no items is still added here and dropped by ordered().
            if (!copy.entries.empty() || copy.isUnreadable || copy.isAnchored())
                narrowed.items.push_back(std::move(copy));
        }
        kept.push_back(std::move(narrowed));
    }
    // The result has no tree and no absent tools, so anything that needs the entries' nodes must
    // take the tree from the report that build returned.
    DeveloperReport report;
    report.tools = ordered(std::move(kept));
    return report;
}

std::int64_t DeveloperReport::totalBytes(const std::vector<DeveloperTool>& tools) {
    std::int64_t sum = 0;
    for (const DeveloperTool& tool : tools)
        sum = saturatingAdd(sum, tool.bytes());
    return sum;
}

std::vector<DeveloperItem> DeveloperReport::itemsOfKind(DeveloperClass kind,
                                                        const std::vector<DeveloperTool>& tools) {
    // Returns copies in tool order, then item order, not sorted by size across tools.
    std::vector<DeveloperItem> items;
    for (const DeveloperTool& tool : tools)
        for (const DeveloperItem& item : tool.items)
            if (item.reportClass() == kind)
                items.push_back(item);
    return items;
}

std::int64_t DeveloperReport::bytesOfKind(DeveloperClass kind, const std::vector<DeveloperTool>& tools) {
    std::int64_t sum = 0;
    for (const DeveloperTool& tool : tools)
        for (const DeveloperItem& item : tool.items)
            if (item.reportClass() == kind)
                sum = saturatingAdd(sum, item.countedBytes());
    return sum;
}

bool DeveloperReport::includesPnpmStore(DeveloperClass kind, const std::vector<DeveloperTool>& tools) {
    // Looks at entry bytes only, so a store item that is merely unreadable, or whose entries are
    // empty, does not count.
    for (const DeveloperTool& tool : tools)
        for (const DeveloperItem& item : tool.items)
            if (item.reportClass() == kind && item.rule->id == pnpmStoreRuleID &&
                item.rule->action == RuleAction::toolCommand && item.entryBytes() > 0)
                return true;
    return false;
}

} // namespace kelvarin
