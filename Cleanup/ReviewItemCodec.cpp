#include "Cleanup/ReviewItemCodec.h"

#include "FileSystemPrimitives/HexDigit.h"
#include "FileSystemPrimitives/Log.h"
#include "Integrations/ObjectCatalog.h"
#include "Rules/RetentionPolicy.h"
#include "Rules/ToolObjectID.h"
#include "StorageEngine/Utf8Repair.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <span>

namespace kelvarin {

namespace {

constexpr std::string_view logCategory = "review";

void noteDropped(const ReviewItem& item, std::string_view why) {
    logInfo(logCategory,
            "Dropped a saved Review item (" + repairUtf8(item.path()) + "): " + std::string(why));
}

// JSON text holds UTF-8 only, but paths and the texts taken from them are bytes. A text that is
// not UTF-8 is written as a NUL followed by its bytes in hexadecimal, and so is a text that itself
// begins with a NUL, so every text reads back as exactly the bytes it had.
constexpr char bytesMark = '\0';

void markBytes(nlohmann::json& value) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (isValidUtf8(text) && !text.starts_with(bytesMark))
            return;
        static constexpr char digits[] = "0123456789abcdef";
        std::string marked(1, bytesMark);
        for (const char byte : text) {
            marked.push_back(digits[static_cast<unsigned char>(byte) >> 4]);
            marked.push_back(digits[static_cast<unsigned char>(byte) & 0x0F]);
        }
        value = std::move(marked);
    } else if (value.is_structured()) {
        for (auto& element : value)
            markBytes(element);
    }
}

// False when a marked text is not well formed.
bool unmarkBytes(nlohmann::json& value) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (!text.starts_with(bytesMark))
            return true;
        if (text.size() % 2 != 1)
            return false;
        std::string bytes;
        for (std::size_t i = 1; i < text.size(); i += 2) {
            const int high = hexDigitValue(text[i]);
            const int low = hexDigitValue(text[i + 1]);
            if (high < 0 || low < 0)
                return false;
            bytes.push_back(static_cast<char>(high * 16 + low));
        }
        value = std::move(bytes);
        return true;
    }
    if (value.is_structured()) {
        for (auto& element : value) {
            if (!unmarkBytes(element))
                return false;
        }
    }
    return true;
}

// Absolute and without "." or ".." parts: a saved row names its place plainly, or not at all.
bool isPlainPath(std::string_view path) {
    if (!path.starts_with('/'))
        return false;
    for (std::size_t start = 1; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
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
    // Rooted at one of the path's own folders, a pattern fits exactly when it fits the rest of the
    // path, as the folder's names are the path's own. The patterns are resolved once: a copy of the
    // whole rule set rooted at each folder made a deep saved path take seconds to restore.
    RuleSet places;
    places.home = rules.home;
    places.temporary = rules.temporary;
    const auto patterns = places.patterns(rule.paths);
    const auto parts = PathPattern::pathComponents(path);
    for (std::size_t depth = parts.size() > 0 ? parts.size() - 1 : 0; depth >= 1; --depth) {
        const auto rest = std::span<const std::string_view>(parts).subspan(depth);
        if (std::any_of(patterns.begin(), patterns.end(),
                        [&](const PathPattern& p) { return p.matches(rest); }))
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
        nlohmann::json json = item.toJson();
        markBytes(json);
        text = json.dump();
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
    // Kinds with one fixed id ("build-cache", "testing") are checked against that id.
    const auto validID = [](const ToolObject& object) {
        if (const auto fixed = fixedID(objectKind(object.kind)))
            return object.id == *fixed;
        return ToolObjectID::make(object.kind, object.id).has_value();
    };
    if (item.toolObject && !validID(*item.toolObject)) {
        noteDropped(item, "its tool object id is not a valid id");
        return std::nullopt;
    }
    const bool plainPaths = isPlainPath(item.path()) &&
                            (!item.keptCopy || isPlainPath(item.keptCopy->path)) &&
                            (!item.companion || isPlainPath(item.companion->path));
    if (!plainPaths) {
        noteDropped(item, "one of its paths is not absolute or has a \".\" or \"..\" part");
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
    // A Review item takes a few kilobytes; a larger payload is not one the list wrote.
    if (row.payload.size() > maximumPayload) {
        logInfo(logCategory, "Dropped a saved Review item (" + repairUtf8(row.path) +
                                 "): its payload holds " + std::to_string(row.payload.size()) + " bytes");
        return std::nullopt;
    }
    auto json = nlohmann::json::parse(row.payload.begin(), row.payload.end(), nullptr, false);
    if (json.is_discarded() || !unmarkBytes(json))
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
