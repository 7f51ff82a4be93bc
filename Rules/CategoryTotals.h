#pragma once

#include "Rules/CategoryRule.h"

#include <cstdint>
#include <map>

namespace kelvarin {

// Exclusive allocated bytes per data category, and the bytes of the root no classified node holds.
// A category with no bytes has no entry.
struct CategoryTotals {
    std::map<DataCategory, std::int64_t> bytes;
    std::int64_t other = 0;

    std::int64_t total(DataCategory category) const {
        const auto found = bytes.find(category);
        return found == bytes.end() ? 0 : found->second;
    }
    // Writing 0 removes the entry.
    void setTotal(DataCategory category, std::int64_t value) {
        if (value == 0) {
            bytes.erase(category);
        } else {
            bytes[category] = value;
        }
    }
    void add(DataCategory category, std::int64_t value) { setTotal(category, total(category) + value); }
    std::int64_t grandTotal() const {
        std::int64_t sum = other;
        for (const auto& [category, value] : bytes) {
            sum += value;
        }
        return sum;
    }

    friend bool operator==(const CategoryTotals&, const CategoryTotals&) = default;
};

} // namespace kelvarin
