#pragma once

#include "FileSystemPrimitives/EnumText.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvarin {

struct ReviewItem;

// What cleaning costs: comes back by itself, gone for good, or the user's call.
enum class Safety { safe, oneWay, checkFirst };

template <>
inline constexpr auto enumNames<Safety> = nameTable<Safety>({
    {Safety::safe, "safe"},
    {Safety::oneWay, "oneWay"},
    {Safety::checkFirst, "checkFirst"},
});

// A tool's own delete command is one way whatever the risk; otherwise low risk and high
// confidence are safe and anything else is the user's call.
Safety safetyOf(const ReviewItem& item);
// The most cautious class among the items: a mixed group never reads safe. Safe for none.
Safety mostCautious(const std::vector<ReviewItem>& items);
// One way is more cautious than check first, which is more cautious than safe.
int caution(Safety safety);

std::string_view title(Safety safety); // English key
// English key. Safe data is promised to come back only where it does (`comesBack`: every item's rule
// is regenerable); an uninstalled app's program, low in risk and known, does not.
std::string_view detail(Safety safety, bool comesBack);

} // namespace kelvarin
