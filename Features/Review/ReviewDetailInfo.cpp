/*
 * Gathers what the detail sheet says about a group from its first item and that item's rule, then
 * words the section and the confidence for display. The lookups tolerate a group without items and
 * an item without a known rule, leaving the matching fields absent or at their defaults.
 */
#include "Features/Review/ReviewDetailInfo.h"

#include "Features/Resources/Texts.h"

#include <array>
#include <utility>

namespace kelvarin {

ReviewDetailInfo ReviewDetailInfo::make(const ReviewGroup& group, const std::vector<const ReviewItem*>& items,
                                        const std::map<std::string, CleanupRule, std::less<>>& cleanup,
                                        const std::map<std::string, FootprintRule, std::less<>>& footprint) {
    const ReviewItem* first = items.empty() ? nullptr : items.front();
    const std::string ruleID = first && first->ruleID ? *first->ruleID : std::string();
    const auto rule = cleanup.find(ruleID);
    const bool hasRule = rule != cleanup.end();

    ReviewDetailInfo info;
    info.safety = group.safety;
    // The command needs both a one-way group and a cleanup rule; a footprint rule never supplies
    // one.
    if (group.safety == Safety::oneWay && hasRule)
        info.command = rule->second.command;
    if (first) {
        info.impact = first->impact;
        if (first->toolObject)
            info.toolContext = first->toolObject->context;
        for (const std::string& text : first->evidence)
            if (!text.empty())
                info.evidence.push_back(text);
        info.source = first->source;
        info.confidence = first->confidence;
    } else {
        // Without an item there is no section to read, so one is set here.
        info.source = ModuleID::developer;
    }
    // A cleanup rule decides even when it says no; the footprint rules are asked only when there
    // is none. With neither, the field stays absent instead of false.
    if (hasRule)
        info.comesBack = rule->second.regenerable;
    else if (const auto found = footprint.find(ruleID); found != footprint.end())
        info.comesBack = found->second.regenerable;
    info.isPicked = hasRule && rule->second.selection == RuleSelection::user;
    return info;
}

QString ReviewDetailInfo::sourceName() const {
    static const std::array<std::pair<const ModuleID*, const char*>, 7> names{{
        {&ModuleID::explorer, "Explorer"},
        {&ModuleID::applications, "Applications"},
        {&ModuleID::leftovers, "Leftovers"},
        {&ModuleID::largeFiles, "Large Files"},
        {&ModuleID::systemCleanup, "System Cleanup"},
        {&ModuleID::developer, "Developer"},
        {&ModuleID::duplicates, "Duplicates"},
    }};
    // The table holds addresses of the ModuleID constants, so the comparison must dereference them
    // to compare values.
    for (const auto& [module, name] : names)
        if (*module == source)
            return Texts::text(name);
    return Texts::text("Cleanup");
}

QString ReviewDetailInfo::confidenceText() const {
    // Being picked by hand outranks the confidence, even a high one.
    if (isPicked)
        return Texts::text("Your pick");
    switch (confidence) {
    case Confidence::high:
        return Texts::text("High");
    case Confidence::medium:
        return Texts::text("Medium");
    case Confidence::unknown:
        break;
    }
    return Texts::text("Unknown");
}

} // namespace kelvarin
