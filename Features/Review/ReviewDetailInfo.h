#pragma once

#include "Cleanup/ReviewItem.h"
#include "Features/Review/ReviewGroup.h"
#include "Features/Review/Safety.h"
#include "Rules/CleanupRule.h"
#include "Rules/FootprintRule.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

// What the detail sheet tells of a group. The group's first item speaks for the whole group: its
// evidence, impact, section and confidence, and through its rule the command, whether the data
// comes back and whether it was picked by hand.
struct ReviewDetailInfo {
    Safety safety = Safety::safe;
    std::optional<std::string> command; // one-way groups only
    std::optional<std::string> impact;
    std::optional<std::string> toolContext; // the Docker engine the first item's object came from
    std::vector<std::string> evidence;      // empty texts left out
    std::optional<bool> comesBack;          // absent when no rule is known for the first item
    ModuleID source;
    Confidence confidence = Confidence::unknown;
    bool isPicked = false;

    static ReviewDetailInfo make(const ReviewGroup& group, const std::vector<const ReviewItem*>& items,
                                 const std::map<std::string, CleanupRule, std::less<>>& cleanup,
                                 const std::map<std::string, FootprintRule, std::less<>>& footprint);

    // The section's name ("Developer"); "Cleanup" for a code the program does not use.
    QString sourceName() const;
    // "Your pick" for a hand-picked rule, else "High", "Medium" or "Unknown".
    QString confidenceText() const;

    friend bool operator==(const ReviewDetailInfo&, const ReviewDetailInfo&) = default;
};

} // namespace kelvarin
