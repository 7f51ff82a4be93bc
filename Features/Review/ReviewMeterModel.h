#pragma once

#include "Features/Review/ReviewGroup.h"
#include "Features/Review/Safety.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin {

// The tray's segmented size bar: one segment per group, safe first, then one way, then check first.
struct ReviewMeterModel {
    struct Segment {
        std::string id;
        Safety safety = Safety::safe;
        std::int64_t bytes = 0;
        std::int64_t selectedBytes = 0;
        bool isOpen = false;
        double burned = 0;
        friend bool operator==(const Segment&, const Segment&) = default;
    };
    std::vector<Segment> segments;

    ReviewMeterModel() = default;
    ReviewMeterModel(const std::vector<ReviewGroup>& groups, const std::optional<std::string>& open,
                     const std::optional<std::pair<std::string, double>>& burning);

    std::int64_t bytes(Safety safety) const;
    // Proportional widths; segments below `minimum` get it, taken from the long ones by their size.
    std::vector<double> widths(double width, double spacing, double minimum) const;

    friend bool operator==(const ReviewMeterModel&, const ReviewMeterModel&) = default;
};

} // namespace kelvarin
