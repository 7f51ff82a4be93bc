#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvarin {

struct ReviewItem;

// What cleaning costs: comes back by itself, gone for good, or the user's call.
enum class Safety { safe, oneWay, checkFirst };

inline constexpr std::array<Safety, 3> allSafetyCases{Safety::safe, Safety::oneWay, Safety::checkFirst};

// A tool's own delete command is one way whatever the risk; otherwise low risk and high
// confidence are safe and anything else is the user's call.
Safety safetyOf(const ReviewItem& item);
// The most cautious class among the items: a mixed group never reads safe. Safe for none.
Safety mostCautious(const std::vector<ReviewItem>& items);
// One way is more cautious than check first, which is more cautious than safe.
int caution(Safety safety);

std::string_view name(Safety safety); // "safe", "oneWay", "checkFirst"
std::optional<Safety> parseSafety(std::string_view text);
std::string_view title(Safety safety);  // English key
std::string_view detail(Safety safety); // English key

} // namespace kelvarin
