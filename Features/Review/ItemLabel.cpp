/*
 * Works out how a review item is shown: title, ecosystem, symbol, category, owner and engine. `of`
 * unpacks the item and passes its parts to `make`, which tries the rule id against the footprint
 * table, then against the caller's rules, and at last falls back to the file name. Items of a
 * selection rule take their look from `pickedLook`, which may read the disk, unless the caller
 * supplies one read earlier. The two rule tables are built on first use and then shared for the
 * life of the process.
 */
#include "Features/Review/ItemLabel.h"
#include "FileSystemPrimitives/PathComponents.h"

#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "Rules/DeveloperCatalog.h"
#include "Rules/FootprintRule.h"
#include "Rules/LargeFileKind.h"
#include "Rules/LargePackage.h"
#include "Rules/LinuxFootprintRules.h"
#include "Rules/RuleSet.h"

#include <sys/stat.h>

#include <cstdlib>

namespace kelvarin {
namespace {

std::string fileName(std::string_view path) {
    return std::string(nameOf(path));
}

std::string parentName(std::string_view path) {
    return fileName(parentOf(path));
}

// `symbol` is not owned: it must point at text that outlives the look, as the string literals in
// kindLook do.
struct KindLook {
    const char* symbol;
    std::optional<DataCategory> category;
};

KindLook kindLook(LargeFileKind kind) {
    switch (kind) {
    case LargeFileKind::video:
        return {"film", DataCategory::media};
    case LargeFileKind::image:
        return {"photo", DataCategory::media};
    case LargeFileKind::document:
        return {"doc.text.fill", DataCategory::documents};
    case LargeFileKind::archive:
        return {"shippingbox.fill", DataCategory::documents};
    case LargeFileKind::installer:
        return {"opticaldiscdrive", DataCategory::applications};
    case LargeFileKind::backup:
        return {"shippingbox.fill", DataCategory::documents};
    case LargeFileKind::package:
        return {"square.grid.2x2.fill", DataCategory::appData};
    case LargeFileKind::other:
        return {"doc", std::nullopt};
    }
    // Reached only by a value outside the enumeration. As the switch has no default, compilers can
    // warn when a new kind is left out.
    return {"doc", std::nullopt};
}

// Answers nothing: every extension unknown.
class NoFileTypes final : public FileTypeLookup {
public:
    std::optional<TypeClass> typeClass(std::string_view) const override { return std::nullopt; }
};

} // namespace

std::string_view appDataGroupTitle(FootprintGroup group) {
    switch (group) {
    case FootprintGroup::bundle:
        return "Application Bundle";
    case FootprintGroup::containers:
        // On Linux the group holds sandboxed apps' homes (~/.var/app/<id>, ~/snap/<name>):
        // "Containers" would read as Docker's.
        return "Sandbox data";
    case FootprintGroup::applicationSupport:
        return "Application Support";
    case FootprintGroup::groupContainers:
        return "Group Containers";
    case FootprintGroup::caches:
        return "Caches";
    case FootprintGroup::logs:
        return "Logs";
    case FootprintGroup::preferences:
        return "Preferences";
    case FootprintGroup::savedState:
        return "Saved State";
    case FootprintGroup::extensions:
        return "Extensions and Helpers";
    case FootprintGroup::launchAgents:
        return "Launch Agents";
    case FootprintGroup::other:
        return "Other";
    }
    return "Other";
}

bool isDirectoryPath(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a folder counts as a folder, while a broken link
    // fails and gives false.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The home folder is read once, when the table is first built; a later change of it is not seen.
// Initialisation of a local static is thread-safe, so the first call may come from any thread.
const RulesByID& ItemLabel::builtInRules() {
    static const RulesByID rules = [] {
        const RuleSet set =
            RuleSet::builtInWithPlaces(FileSystemEnvironment::homeFolderOrRoot(), std::nullopt);
        RulesByID out;
        // try_emplace keeps the first entry, so for an id found in several lists a cleanup rule
        // wins over an object rule, and that over a selection rule.
        for (const auto* group : {&set.cleanupRules, &set.objectRules, &set.selectionRules})
            for (const CleanupRule& rule : *group)
                out.try_emplace(rule.id, rule);
        return out;
    }();
    return rules;
}

const std::unordered_map<std::string, FootprintRule>& ItemLabel::footprintRules() {
    static const std::unordered_map<std::string, FootprintRule> rules = [] {
        std::unordered_map<std::string, FootprintRule> out;
        // These go in first, so a Linux rule with the same id as one of them is dropped.
        for (const FootprintRule& rule : FootprintRule::builtIn())
            out.try_emplace(rule.id, rule);
        // The Linux applications' rules: only their ids and groups are read here, so the default
        // XDG folders serve.
        for (FootprintRule& rule : linuxFootprintRules(XdgBases{}))
            out.try_emplace(rule.id, std::move(rule));
        return out;
    }();
    return rules;
}

// The order of the checks decides the label: no rule id gives the plain file name, a footprint id
// gives its group's title and is the one case that keeps `owner`, then comes the rule's own label,
// and an unknown id still gets a usable one.
ItemLabel ItemLabel::make(const std::optional<std::string>& ruleID, const RulesByID& rules,
                          const std::string& path, const std::optional<ItemOwner>& owner,
                          const std::optional<std::string>& toolObjectName, const LabelFacts& facts) {
    const std::string file = fileName(path);
    if (!ruleID)
        return {file, std::nullopt, "folder.fill", std::nullopt, std::nullopt, true};
    const auto& footprints = facts.footprintRules ? *facts.footprintRules : footprintRules();
    if (const auto found = footprints.find(*ruleID); found != footprints.end())
        return {std::string(appDataGroupTitle(found->second.group)),
                std::nullopt,
                "folder.fill",
                DataCategory::appData,
                owner,
                false};
    if (const auto found = rules.find(*ruleID); found != rules.end()) {
        const CleanupRule& rule = *found->second;
        if (!rule.selection) {
            const DeveloperCatalog::Item catalogItem = DeveloperCatalog::item(*ruleID);
            // Starts as verbatim, which holds for object, folder and file names. Only the catalog
            // title below may be an English key, and it sets the flag itself.
            ItemLabel label{{}, rule.ecosystem, catalogItem.symbol, rule.category, std::nullopt, true};
            if (toolObjectName)
                label.title = *toolObjectName;
            else if (rule.project)
                label.title = parentName(path);
            else if (rule.ecosystem == "installers" || rule.id == "logs.app-logs")
                label.title = file;
            else {
                label.title = catalogItem.title;
                label.isTitleVerbatim = catalogItem.isTitleMadeUp;
            }
            return label;
        }
        ItemLabel label{file, std::nullopt, "folder.fill", std::nullopt, std::nullopt, true};
        const PickedLook* known = nullptr;
        // A look found here saves the disk read in pickedLook; the path must match exactly, as it
        // is the map's key.
        if (facts.pickedLooks)
            if (const auto look = facts.pickedLooks->find(path); look != facts.pickedLooks->end())
                known = &look->second;
        const PickedLook look = known ? *known : pickedLook(path, facts);
        label.symbol = look.symbol;
        label.category = look.category;
        return label;
    }
    std::optional<std::string> ecosystem;
    std::size_t start = 0;
    // Takes the first non-empty part between dots as the ecosystem: "npm.cache" gives "npm", and
    // so does ".npm.cache", whose empty first part is skipped. An id without dots is taken whole,
    // because the failed find is cut to the id's size. An empty id, or one of dots alone, ends the
    // loop with no ecosystem.
    while (start <= ruleID->size() && !ecosystem) {
        const std::size_t dot = std::min(ruleID->find('.', start), ruleID->size());
        if (dot > start)
            ecosystem = ruleID->substr(start, dot - start);
        start = dot + 1;
    }
    return {file, ecosystem, "folder.fill", std::nullopt, std::nullopt, true};
}

PickedLook ItemLabel::pickedLook(const std::string& path, const LabelFacts& facts) {
    const bool directory = facts.isDirectory ? facts.isDirectory(path) : isDirectoryPath(path);
    if (directory) {
        // Lives for this call only, so nothing learned about one path is carried over to the next.
        LargePackage::Cache cache;
        if (const auto package = LargePackage::forPath(path, cache))
            return {package->symbol, package->category};
        return {"folder.fill", std::nullopt};
    }
    static const NoFileTypes noTypes;
    const KindLook look = kindLook(largeFileKindForPath(path, facts.types ? *facts.types : noTypes));
    return {look.symbol, look.category};
}

bool ItemLabel::readsDisk(const ReviewItem& item, const RulesByID& rules) {
    if (!item.ruleID)
        return false;
    const auto found = rules.find(*item.ruleID);
    // Follows the order in `make`: an id in the built-in footprint table gets its label there and
    // does not reach pickedLook, even if its rule is a selection rule.
    return found != rules.end() && found->second->selection && !footprintRules().contains(*item.ruleID);
}

ItemLabel ItemLabel::of(const ReviewItem& item, const RulesByID& rules, const LabelFacts& facts) {
    ItemLabel label =
        make(item.ruleID, rules, item.path(), item.owner,
             item.toolObject ? std::optional<std::string>(item.toolObject->name) : std::nullopt, facts);
    // Other kinds of tool object leave `engine` empty, and holdsEngines skips them when it
    // compares engines.
    if (item.toolObject && isDocker(item.toolObject->kind))
        label.engine = item.toolObject->engine();
    return label;
}

} // namespace kelvarin
