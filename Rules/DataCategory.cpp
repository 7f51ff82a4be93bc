/*
 * Converts a DataCategory to its text and back, with rawText() as the source of the spelling for
 * both directions.
 */
#include "Rules/DataCategory.h"

namespace kelvarin {

std::string_view rawText(DataCategory value) {
    switch (value) {
    case DataCategory::applications:
        return "applications";
    case DataCategory::appData:
        return "appData";
    case DataCategory::documents:
        return "documents";
    case DataCategory::media:
        return "media";
    case DataCategory::developer:
        return "developer";
    case DataCategory::system:
        return "system";
    }
    // Reached only by a number cast to the enum that names none of the six cases.
    return {};
}

template <>
std::optional<DataCategory> fromRawText<DataCategory>(std::string_view text) {
    // A case missing from this list could be written but not read back.
    for (const auto value : allDataCategoryCases) {
        if (rawText(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace kelvarin
