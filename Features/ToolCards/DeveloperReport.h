#pragma once

#include "Cleanup/ToolInventory.h"
#include "Features/ToolCards/DeveloperObjectLine.h"
#include "Features/ToolCards/DeveloperPhrase.h"
#include "FileSystemPrimitives/EnumText.h"
#include "Rules/MatchContext.h"
#include "Rules/RuleMatch.h"
#include "Rules/RuleSet.h"
#include "StorageEngine/InaccessibleItem.h"
#include "StorageEngine/ScanTree.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The three classes every report item falls in: safe to clean, check first, kept for now.
enum class DeveloperClass { safe, check, keep };
template <>
inline constexpr auto enumNames<DeveloperClass> = nameTable<DeveloperClass>({
    {DeveloperClass::safe, "safe"},
    {DeveloperClass::check, "check"},
    {DeveloperClass::keep, "keep"},
});

// What the Developer section says of one item; `manage` names the application that manages it.
struct DeveloperStatus {
    enum class Kind { safe, check, manage, keep, inUse, unchecked, recent };
    Kind kind = Kind::check;
    std::string app; // manage only

    static DeveloperStatus of(Kind kind) { return {kind, {}}; }
    static DeveloperStatus manage(std::string app) { return {Kind::manage, std::move(app)}; }
    // The rule's part: protected keeps, analysis only is managed in its app (else kept), low risk
    // with high confidence is safe, anything else is checked first.
    static DeveloperStatus ofRule(const CleanupRule& rule, const std::optional<std::string>& app);

    friend bool operator==(const DeveloperStatus&, const DeveloperStatus&) = default;
};

template <>
inline constexpr auto enumNames<DeveloperStatus::Kind> = nameTable<DeveloperStatus::Kind>({
    {DeveloperStatus::Kind::safe, "safe"},
    {DeveloperStatus::Kind::check, "check"},
    {DeveloperStatus::Kind::manage, "manage"},
    {DeveloperStatus::Kind::keep, "keep"},
    {DeveloperStatus::Kind::inUse, "inUse"},
    {DeveloperStatus::Kind::unchecked, "unchecked"},
    {DeveloperStatus::Kind::recent, "recent"},
});

// One matched folder or file. Path and name are the node's exact bytes.
struct DeveloperEntry {
    using Date = std::chrono::system_clock::time_point;

    std::string path;
    std::string name;
    std::int64_t size = 0;
    Date modified;
    std::optional<RuleMatch> match;
    std::optional<std::string> projectName;
    std::optional<Date> lastUsed; // the project's last activity
    std::optional<DeveloperObject> object;

    // The project's last activity, else the entry's own change.
    Date activity() const { return lastUsed.value_or(modified); }

    friend bool operator==(const DeveloperEntry&, const DeveloperEntry&) = default;
};

// The file or folder that holds a tool's objects, with the bytes the scan counted there.
struct DeveloperAnchor {
    std::string path;
    std::int64_t size = 0;
    // An entry of the report lies at, inside or around the anchor (Docker Desktop's disk image,
    // Ollama's models folder), so its objects' space is counted already. Docker Engine's data
    // folders hold none: its objects count on their own.
    bool countedByEntries = false;
    friend bool operator==(const DeveloperAnchor&, const DeveloperAnchor&) = default;
};

// The key a rule's inventory is kept under: the rule id, and for Docker, whose engines each list
// their own objects, the rule id, "|" and the engine's folder.
std::string inventoryKey(const std::string& ruleID, const std::string& folder);

// The Docker engine whose data folder an anchor of Docker's object rules is, by its CLI context:
// the system daemon's data root "default", a "docker" folder (the one under the XDG data folder)
// "rootless", and Docker Desktop's folder, or any other place of those rules, "desktop-linux".
std::string dockerEngineAt(std::string_view folder);
// Docker Desktop's context: its objects are the ones the built-in texts speak of.
inline constexpr std::string_view dockerDesktopEngine = "desktop-linux";

// The entries of one rule in one project or age state, or the objects a tool holds at one anchor.
struct DeveloperItem {
    using Date = std::chrono::system_clock::time_point;
    // Whether the Review list already has an item of this rule with this tool object.
    using HeldInReview = std::function<bool(const std::string& ruleID, const ToolObject& object)>;

    SharedRule rule;
    std::vector<DeveloperEntry> entries; // in the matcher's order
    bool isUnreadable = false;           // only the rule's first item carries it
    std::optional<ProjectUsage> usage;
    std::optional<RetentionState> retention;
    std::optional<DeveloperAnchor> anchor;
    SharedList<DeveloperObject> objects;         // attached from a loaded inventory
    std::optional<ToolInventoryState> inventory; // attached
    std::vector<std::string> projectRoots;

    // The rule id; with a usage or a retention, "#" and its word ("node.project-modules#inactive");
    // for the objects of a Docker engine other than Docker Desktop, "@" and its context
    // ("docker.build-cache@default"): two engines' items of one rule are two items.
    std::string id() const;
    // The Docker engine an anchored Docker item's objects belong to: the context they were listed
    // from, else the engine whose folder the anchor is. None for any other item.
    std::optional<std::string> engine() const;
    // One item per place of the rule set's object rules found in the tree, in the order found.
    static std::vector<DeveloperItem> anchorItems(const ScanTree& tree, const RuleSet& rules);
    // The newest activity over the entries; none without entries.
    std::optional<Date> lastChange() const;
    // None for an unreadable item without entries.
    std::optional<DeveloperStatus> status() const;
    DeveloperClass reportClass() const;
    // The sum of the entries' sizes.
    std::int64_t entryBytes() const;
    bool isAnchored() const { return anchor.has_value(); }

    // An anchored item: the bytes of its objects that are not blocked; any other: its entries'.
    std::int64_t offerableBytes() const;
    // What the item adds to its tool's and the report's totals: its entries, and the offerable
    // objects of an anchor that no entry counts.
    std::int64_t countedBytes() const;
    // The objects that could go to Review now: a tool-command rule that is not protected, a listed
    // inventory, not blocked and not in Review already under this rule.
    std::vector<ToolObject> offerableObjects(const HeldInReview& heldInReview) const;

    // The lines of its object list: its objects when anchored, else its entries that carry one.
    // At most `limit` of them: a list of thousands shows its first lines and the rest's sum.
    std::vector<DeveloperObjectLine> objectLines(std::size_t limit = SIZE_MAX) const;
    // How many lines past the first `skipped` there are, and their bytes.
    std::pair<std::size_t, std::int64_t> objectLinesAfter(std::size_t skipped) const;
    // Beside an anchored item: asking its tool, view only, or how many objects and a detail. Empty
    // for a rule without an object kind.
    DeveloperPhrase toolNote() const;
    // "%lld running" and the like, over the objects with the first object's blocked reason.
    static std::optional<DeveloperPhrase> blockedSummary(const std::vector<DeveloperObject>& objects);
    // One fact the objects of a kind share, when they share one.
    static std::optional<DeveloperPhrase> kindSummary(const std::vector<DeveloperObject>& objects,
                                                      ToolObjectKind kind);

    friend bool operator==(const DeveloperItem&, const DeveloperItem&) = default;
};

// A tool and its items, largest first.
struct DeveloperTool {
    using InventoryStates = std::map<std::string, ToolInventoryState>;

    std::string ecosystem;
    std::vector<DeveloperItem> items;
    bool needsPermission = false; // one of its places was refused during the scan

    // The entries' bytes of every item; anchors and objects do not count.
    std::int64_t bytes() const;
    // The category of the first item whose rule has one.
    std::optional<DataCategory> category() const;
    // Where its data lives: anchors, project roots, entries (or their folders), each once.
    std::vector<std::string> folders() const;
    // A copy with the loaded inventories (keyed by inventoryKey) attached to its items.
    DeveloperTool attachingInventories(const InventoryStates& states) const;
    // Under its card when its objects share one file or folder (Docker's disk image, Ollama's store).
    // Docker's note is true of Docker Desktop's objects only.
    std::optional<DeveloperPhrase> sharedSpaceNote() const;
    // The Docker engines its items' objects belong to, each once, in item order.
    std::vector<std::string> engines() const;

    friend bool operator==(const DeveloperTool&, const DeveloperTool&) = default;
};

// What the developer rules found in one scan, grouped by tool, and the tools found absent.
struct DeveloperReport {
    using Date = std::chrono::system_clock::time_point;

    std::vector<DeveloperTool> tools;
    std::vector<std::string> absent; // ecosystem ids, in the desktop's order of their names
    // The tree the entries' matches name, shared with the scan's result: what sending to Review
    // builds from, so a newer result cannot turn the report's nodes into other files.
    std::shared_ptr<const ScanTree> tree;

    static DeveloperReport build(const ScanTree& tree, const RuleSet& rules, const MatchContext& context,
                                 const std::vector<InaccessibleItem>& inaccessible);
    // A narrowed copy in report order: one class, entries strictly older than the cutoff (anchored
    // items left out), moved paths removed. Never lists absent tools.
    static DeveloperReport derive(std::optional<DeveloperClass> kind, std::optional<Date> cutoff,
                                  const std::set<std::string>& moved,
                                  const std::vector<DeveloperTool>& tools);

    static std::int64_t totalBytes(const std::vector<DeveloperTool>& tools);
    static std::vector<DeveloperItem> itemsOfKind(DeveloperClass kind,
                                                  const std::vector<DeveloperTool>& tools);
    static std::int64_t bytesOfKind(DeveloperClass kind, const std::vector<DeveloperTool>& tools);
    // The class holds a pnpm store item with bytes, which its tool cleans: its figure is an upper bound.
    static bool includesPnpmStore(DeveloperClass kind, const std::vector<DeveloperTool>& tools);

    // The tree is where the report came from, not what it says.
    friend bool operator==(const DeveloperReport& a, const DeveloperReport& b) {
        return a.tools == b.tools && a.absent == b.absent;
    }
};

} // namespace kelvarin
