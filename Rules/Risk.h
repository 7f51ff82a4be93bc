#pragma once

#include "Rules/RawText.h"

#include <array>
#include <optional>
#include <string_view>

namespace kelvarin {

// Rising risk of removing a rule's items.
enum class Risk { low, review, protected_ };

inline constexpr std::array<Risk, 3> allRiskCases{
    Risk::low, Risk::review, Risk::protected_};

std::string_view rawText(Risk value);
template <>
std::optional<Risk> fromRawText<Risk>(std::string_view text);

} // namespace kelvarin
