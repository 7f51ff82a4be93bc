#pragma once

#include "Features/Review/ReviewGroup.h"

#include <string>
#include <variant>
#include <vector>

namespace kelvarin {

// One line of the tray: an application header, a safety heading, or a group row. Headers and rows
// share the groups they show.
struct ReviewTrayEntry {
    struct Owner {
        ItemOwner owner;
        SharedGroups groups;
        friend bool operator==(const Owner&, const Owner&) = default;
    };
    struct SafetyHeading {
        Safety safety = Safety::safe;
        std::optional<ItemOwner> owner;
        bool comesBack = true; // every group under it comes back by itself
        friend bool operator==(const SafetyHeading&, const SafetyHeading&) = default;
    };
    struct Row {
        SharedGroups::Pointer group;
        friend bool operator==(const Row& a, const Row& b) {
            return a.group == b.group || *a.group == *b.group;
        }
    };
    std::variant<Owner, SafetyHeading, Row> value;

    template <class Case> const Case* as() const { return std::get_if<Case>(&value); }
    std::string id() const;

    // Owners in order of first appearance (no owner counts as one), each split by safety class.
    // `rowGroups`, when given, gets per entry the place in `groups` of a row's group (the size of
    // `groups` for a heading).
    static std::vector<ReviewTrayEntry> entries(const SharedGroups& groups,
                                                std::vector<std::size_t>* rowGroups = nullptr);

    friend bool operator==(const ReviewTrayEntry&, const ReviewTrayEntry&) = default;
};

} // namespace kelvarin
