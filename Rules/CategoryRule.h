#pragma once

#include "FileSystemPrimitives/EnumText.h"

#include <string>
#include <vector>

namespace kelvarin {

// The data category a folder's space counts for.
enum class DataCategory { applications, appData, documents, media, developer, system };
template <>
inline constexpr auto enumNames<DataCategory> = nameTable<DataCategory>({
    {DataCategory::applications, "applications"},
    {DataCategory::appData, "appData"},
    {DataCategory::documents, "documents"},
    {DataCategory::media, "media"},
    {DataCategory::developer, "developer"},
    {DataCategory::system, "system"},
});

// A well-known folder that counts for a data category.
struct CategoryRule {
    std::string id;
    DataCategory category = DataCategory::system;
    std::vector<std::string> paths;
    std::string evidence;

    // The 15 built-in rules in table order (the list builtinCategoryRules() gives).
    static const std::vector<CategoryRule>& builtIn();

    friend bool operator==(const CategoryRule&, const CategoryRule&) = default;
};

} // namespace kelvarin
