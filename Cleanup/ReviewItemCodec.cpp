#include "Cleanup/ReviewItemCodec.h"
#include "FileSystemPrimitives/PathComponents.h"

#include "FileSystemPrimitives/Log.h"
#include "Rules/RetentionPolicy.h"
#include "Rules/ToolObjectID.h"
#include "StorageEngine/Utf8Repair.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace kelvarin {

namespace {

constexpr std::string_view logCategory = "review";

void noteDropped(const ReviewItem& item, std::string_view why) {
    logInfo(logCategory,
            "Dropped a saved Review item (" + repairUtf8(item.path()) + "): " + std::string(why));
}

int riskRank(Risk risk) {
    return static_cast<int>(risk);
}

// The path fits the rule's resolved patterns: as the rules are set up for the home folder, or as
// they resolve under one of the path's own folders, the way a scan of another volume or folder
// roots them.
bool fitsPatterns(const CleanupRule& rule, const std::string& path, const RuleSet& rules) {
    if (rule.matchesWholePath(path, rules))
        return true;
    for (std::string_view folder = parentOf(path); !folder.empty() && folder != "/";
         folder = parentOf(folder)) {
        if (rule.matchesWholePath(path, rules.rooted(std::string(folder))))
            return true;
    }
    return false;
}

std::optional<UsageGuard> usageFromRule(const CleanupRule& rule, const ReviewItem& saved) {
    if (!rule.keepRecent && !rule.requiresNotOpen)
        return std::nullopt;
    UsageGuard guard;
    if (rule.keepRecent)
        guard.keptForDays = RetentionPolicy::standard().days(*rule.keepRecent);
    if (saved.usage)
        guard.lastChange = saved.usage->lastChange;
    guard.checksOpenFiles = rule.requiresNotOpen;
    return guard;
}

} // namespace

ReviewRuleCatalog::ReviewRuleCatalog(const std::vector<CleanupRule>& cleanupRules,
                                     const std::vector<FootprintRule>& footprintRules, RuleSet ruleSet)
    : rules(std::move(ruleSet)) {
    for (const auto& rule : cleanupRules)
        cleanup.try_emplace(rule.id, rule);
    for (const auto& rule : footprintRules)
        footprint.try_emplace(rule.id, rule);
}

ReviewRuleCatalog ReviewRuleCatalog::fromRuleSet(const RuleSet& rules) {
    std::vector<CleanupRule> all = rules.cleanupRules;
    all.insert(all.end(), rules.selectionRules.begin(), rules.selectionRules.end());
    all.insert(all.end(), rules.objectRules.begin(), rules.objectRules.end());
    return ReviewRuleCatalog(all, rules.footprintRules, rules);
}

ReviewRuleCatalog ReviewRuleCatalog::builtIn(std::string home) {
    return fromRuleSet(RuleSet::builtInWithPlaces(std::move(home), std::nullopt));
}

namespace ReviewItemCodec {

std::expected<SavedReviewItem, ReviewItemEncodeError> encode(const ReviewItem& item, double addedAt) {
    std::string text;
    try {
        text = item.toJson().dump();
    } catch (const nlohmann::json::exception& error) {
        return std::unexpected(ReviewItemEncodeError{error.what()});
    }
    SavedReviewItem row;
    row.id = item.id;
    row.format = format;
    row.payload.assign(text.begin(), text.end());
    row.addedAt = addedAt;
    row.path = item.path();
    row.volumeUUID = item.fileIdentity.volumeUUID;
    return row;
}

std::optional<ReviewItem> refresh(const ReviewItem& item, const ReviewRuleCatalog& catalog) {
    if (item.toolObject && !ToolObjectID::make(item.toolObject->kind, item.toolObject->id)) {
        noteDropped(item, "its tool object id is not a valid id");
        return std::nullopt;
    }
    if (!item.ruleID)
        return item;
    if (const auto footprint = catalog.footprint.find(*item.ruleID); footprint != catalog.footprint.end()) {
        ReviewItem refreshed = item;
        const Risk ruleRisk = footprint->second.risk;
        const bool riskKept = riskRank(item.risk) >= riskRank(ruleRisk);
        refreshed.risk = riskKept ? item.risk : ruleRisk;
        return ReviewItem::make(std::move(refreshed),
                                riskKept ? std::optional<bool>(item.isSelected) : std::nullopt);
    }
    const auto found = catalog.cleanup.find(*item.ruleID);
    if (found == catalog.cleanup.end())
        return std::nullopt;
    const CleanupRule& rule = found->second;
    if (rule.objects) {
        if (!item.toolObject || item.toolObject->kind != *rule.objects)
            return std::nullopt;
    } else if (item.toolObject && item.toolObject->kind != ToolObjectKind::simulatorDevice &&
               item.toolObject->kind != ToolObjectKind::simulatorTestSet) {
        return std::nullopt;
    }
    // Hand-picked items (rules without paths) and tool objects are not places of a pattern.
    if (!rule.paths.empty() && !item.toolObject && !fitsPatterns(rule, item.path(), catalog.rules)) {
        noteDropped(item, "its path does not fit the patterns of rule " + rule.id);
        return std::nullopt;
    }
    ReviewItem refreshed = item;
    refreshed.takeJudgement(rule);
    refreshed.usage = usageFromRule(rule, item);
    const bool judgementKept =
        rule.risk == item.risk && rule.confidence == item.confidence && rule.action == item.action;
    return ReviewItem::make(std::move(refreshed),
                            judgementKept ? std::optional<bool>(item.isSelected) : std::nullopt);
}

std::optional<ReviewItem> decode(const SavedReviewItem& row, const ReviewRuleCatalog& catalog) {
    if (row.format != format)
        return std::nullopt;
    const auto json = nlohmann::json::parse(row.payload.begin(), row.payload.end(), nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    auto item = ReviewItem::fromJson(json);
    if (!item || item->id != row.id)
        return std::nullopt;
    auto refreshed = refresh(*item, catalog);
    if (!refreshed || !refreshed->canBeSelected())
        return std::nullopt;
    return refreshed;
}

} // namespace ReviewItemCodec

} // namespace kelvarin
