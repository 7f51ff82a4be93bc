/*
 * Declares the retention classes together with their conversion to and from text.
 */
#pragma once

#include "Rules/RawText.h"

#include <array>
#include <optional>
#include <string_view>

namespace kelvarin {

// Which retention period keeps recently changed items.
enum class RetentionClass { logs, temporary, installers };

// A new case must be added here and in rawText, or its text cannot be read back.
inline constexpr std::array<RetentionClass, 3> allRetentionClassCases{
    RetentionClass::logs, RetentionClass::temporary, RetentionClass::installers};

std::string_view rawText(RetentionClass value);
template <>
std::optional<RetentionClass> fromRawText<RetentionClass>(std::string_view text);

} // namespace kelvarin
