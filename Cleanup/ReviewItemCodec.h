#pragma once

#include "Cleanup/ReviewItem.h"
#include "Persistence/SavedReviewItem.h"
#include "Rules/CleanupRule.h"
#include "Rules/FootprintRule.h"
#include "Rules/RuleSet.h"

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// The rules a restored Review item is refreshed from, keyed by id (the first of an id wins), with
// the rule set whose resolved patterns a restored item's path must still fit.
struct ReviewRuleCatalog {
    std::map<std::string, CleanupRule, std::less<>> cleanup;
    std::map<std::string, FootprintRule, std::less<>> footprint;
    RuleSet rules;

    ReviewRuleCatalog() = default;
    ReviewRuleCatalog(const std::vector<CleanupRule>& cleanupRules,
                      const std::vector<FootprintRule>& footprintRules, RuleSet rules = RuleSet::empty());
    // Cleanup, then selection, then object rules of the set, and its footprint rules.
    static ReviewRuleCatalog fromRuleSet(const RuleSet& rules);
    // The built-in rules with this platform's places for the home folder, with no temporary folder.
    static ReviewRuleCatalog builtIn(std::string home);
};

struct ReviewItemEncodeError {
    std::string message; // the JSON writer's own description
    friend bool operator==(const ReviewItemEncodeError&, const ReviewItemEncodeError&) = default;
};

// One Review item to one saved row and back. Restoring refreshes the item from the present rules
// and drops anything that no longer fits: a saved row is a file the user can edit, so its path
// must still fit its rule's patterns and its tool object id must still be a valid id.
namespace ReviewItemCodec {

inline constexpr std::int64_t format = 1;
inline constexpr std::size_t maximumPayload = std::size_t{1} << 20;

std::expected<SavedReviewItem, ReviewItemEncodeError> encode(const ReviewItem& item, double addedAt);
std::optional<ReviewItem> decode(const SavedReviewItem& row, const ReviewRuleCatalog& catalog);

// The refreshed item, or none when its rule is gone or no longer fits it. Exposed for tests.
std::optional<ReviewItem> refresh(const ReviewItem& item, const ReviewRuleCatalog& catalog);

} // namespace ReviewItemCodec

} // namespace kelvarin
