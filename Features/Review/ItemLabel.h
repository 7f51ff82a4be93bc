#pragma once

#include "Cleanup/ReviewItem.h"
#include "Rules/CategoryRule.h"
#include "Rules/CleanupRule.h"
#include "Rules/FootprintRule.h"
#include "Rules/RuleMatch.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kelvarin {

class FileTypeLookup;
struct FootprintRule;

// Rules by id, each held as shared with the matches and lists it came from.
using RulesByID = std::unordered_map<std::string, SharedRule>;

// The icon and tint of a hand-picked path: whether it is a folder, and its file type.
struct PickedLook {
    std::string symbol;
    std::optional<DataCategory> category;
    friend bool operator==(const PickedLook&, const PickedLook&) = default;
};
using PickedLooks = std::unordered_map<std::string, PickedLook>;

// What labels read from the disk and the type database; the real ones by default, tables in tests.
struct LabelFacts {
    const FileTypeLookup* types = nullptr;                    // none: every file kind is "other"
    std::function<bool(const std::string& path)> isDirectory; // none: isDirectoryPath
    const std::unordered_map<std::string, FootprintRule>* footprintRules = nullptr; // none: built-in
    // Looks of hand-picked paths read before, by path: a path found here is not read again.
    const PickedLooks* pickedLooks = nullptr;
};

// The name, icon and tint of an item or group. Titles are English keys except file and object
// names and titles made from ids (isTitleVerbatim).
struct ItemLabel {
    std::string title;
    std::optional<std::string> ecosystem;
    std::string symbol;
    std::optional<DataCategory> category;
    std::optional<ItemOwner> owner;
    bool isTitleVerbatim = true;
    // A Docker object's engine (its CLI context): two engines may hold objects of one name.
    std::optional<std::string> engine;

    static ItemLabel make(const std::optional<std::string>& ruleID, const RulesByID& rules,
                          const std::string& path, const std::optional<ItemOwner>& owner,
                          const std::optional<std::string>& toolObjectName, const LabelFacts& facts = {});
    static ItemLabel of(const ReviewItem& item, const RulesByID& rules, const LabelFacts& facts = {});
    // Whether the item's label reads the disk: a hand-picked item, whose look is worked out from
    // the file itself (`pickedLook`).
    static bool readsDisk(const ReviewItem& item, const RulesByID& rules);
    // Reads the disk (through `facts`): off the main thread.
    static PickedLook pickedLook(const std::string& path, const LabelFacts& facts);

    // Every built-in cleanup, object and selection rule by id, for callers without store rules.
    static const RulesByID& builtInRules();
    static const std::unordered_map<std::string, FootprintRule>& footprintRules();

    friend bool operator==(const ItemLabel&, const ItemLabel&) = default;
};

// Whether the labels `label` reads from `range` hold Docker objects of more than one engine: then
// each names its own, as objects of one name may be in both.
template <class Range, class Label> bool holdsEngines(const Range& range, Label label) {
    const std::string* first = nullptr;
    for (const auto& value : range) {
        const std::optional<std::string>& engine = label(value).engine;
        if (!engine)
            continue;
        if (!first)
            first = &*engine;
        else if (*engine != *first)
            return true;
    }
    return false;
}

// The title of an application data group (English key).
std::string_view appDataGroupTitle(FootprintGroup group);
// True when the file system says the path is a folder; false when not or unreadable.
bool isDirectoryPath(const std::string& path);

} // namespace kelvarin
