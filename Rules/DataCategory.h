/*
 * Names the data categories and declares their conversion to and from raw text.
 */
#pragma once

#include "Rules/RawText.h"

#include <array>
#include <optional>
#include <string_view>

namespace kelvarin {

// The data category a folder's space counts for.
enum class DataCategory { applications, appData, documents, media, developer, system };

// Holds the enumerators in declaration order; a new one must be added here too, with the array
// size raised.
inline constexpr std::array<DataCategory, 6> allDataCategoryCases{
    DataCategory::applications, DataCategory::appData, DataCategory::documents, DataCategory::media, DataCategory::developer, DataCategory::system};

std::string_view rawText(DataCategory value);
template <>
std::optional<DataCategory> fromRawText<DataCategory>(std::string_view text);

} // namespace kelvarin
