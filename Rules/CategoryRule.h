#pragma once

#include "Rules/DataCategory.h"

#include <string>
#include <vector>

namespace kelvarin {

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
