#pragma once

#include "Rules/RawText.h"

#include <array>
#include <optional>
#include <string_view>

namespace kelvarin {

// How sure a rule is that a match is what its evidence says.
enum class Confidence { high, medium, unknown };

inline constexpr std::array<Confidence, 3> allConfidenceCases{
    Confidence::high, Confidence::medium, Confidence::unknown};

std::string_view rawText(Confidence value);
template <>
std::optional<Confidence> fromRawText<Confidence>(std::string_view text);

} // namespace kelvarin
