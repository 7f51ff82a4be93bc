#pragma once

#include "Cleanup/ReviewItem.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

namespace kelvarin {

// The list behind the one Review tray: one entry per thing that will be cleaned. Items that may
// never be selected are refused, duplicates and items inside a listed folder are merged away, and a
// folder replaces the listed items inside it. A value, changed on the main thread by its owner.
struct ReviewList {
    std::vector<ReviewItem> items;

    struct Merge {
        enum class Reason { duplicate, insideParent };
        ReviewItem dropped;
        Uuid keptID;
        Reason reason = Reason::duplicate;

        nlohmann::json toJson() const;
        static std::expected<Merge, JsonDecodeError> fromJson(const nlohmann::json& json);
        friend bool operator==(const Merge&, const Merge&) = default;
    };

    struct AddResult {
        std::vector<ReviewItem> added; // entered and still listed, in list order
        std::vector<Merge> merged;
        std::vector<ReviewItem> refused;

        nlohmann::json toJson() const;
        friend bool operator==(const AddResult&, const AddResult&) = default;
    };

    struct Totals {
        std::int64_t itemCount = 0;
        std::int64_t selectedCount = 0;
        std::int64_t selectedBytes = 0;
        std::int64_t estimatedReclaim = 0;
        bool mayFreeLess = false;

        nlohmann::json toJson() const;
        static std::expected<Totals, JsonDecodeError> fromJson(const nlohmann::json& json);
        friend bool operator==(const Totals&, const Totals&) = default;
    };

    AddResult add(const std::vector<ReviewItem>& incoming);
    // Removes every item with the id and returns the first of them.
    std::optional<ReviewItem> remove(const Uuid& id);
    // Selects only a selectable item; true when an item with the id exists.
    bool setSelected(bool selected, const Uuid& id);
    std::vector<ReviewItem> selectedItems() const;
    Totals totals() const;

    // Tool objects by rule, kind and id; files by path, else by volume and inode.
    static bool sameItem(const ReviewItem& a, const ReviewItem& b);

    nlohmann::json toJson() const;
    static std::expected<ReviewList, JsonDecodeError> fromJson(const nlohmann::json& json);

    friend bool operator==(const ReviewList&, const ReviewList&) = default;
};

nlohmann::json toJson(ReviewList::Merge::Reason reason);
std::expected<ReviewList::Merge::Reason, JsonDecodeError> mergeReasonFromJson(const nlohmann::json& json);

} // namespace kelvarin

template <> struct std::hash<kelvarin::ReviewList::Totals> {
    std::size_t operator()(const kelvarin::ReviewList::Totals& totals) const noexcept;
};
