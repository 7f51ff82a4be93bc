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
        // The group it stands for, shared with the list's groups: its id is the group's.
        SharedGroups::Pointer group;
        Safety safety = Safety::safe;
        std::int64_t bytes = 0;
        std::int64_t selectedBytes = 0;
        bool isOpen = false;
        double burned = 0;
        const std::string& id() const;
        friend bool operator==(const Segment& a, const Segment& b) {
            return a.id() == b.id() && a.safety == b.safety && a.bytes == b.bytes &&
                   a.selectedBytes == b.selectedBytes && a.isOpen == b.isOpen && a.burned == b.burned;
        }
    };
    std::vector<Segment> segments;

    ReviewMeterModel() = default;
    ReviewMeterModel(const SharedGroups& groups, const std::optional<std::string>& open,
                     const std::optional<std::pair<std::string, double>>& burning);

    std::int64_t bytes(Safety safety) const;
    // Proportional widths; segments below `minimum` get it, taken from the long ones by their size.
    std::vector<double> widths(double width, double spacing, double minimum) const;

    // What a bar of `width` draws: one segment per group while each can have `minimum` and the
    // gaps; beyond that the largest groups, the open one and the burning one keep their segments
    // and each run of the others of one class between them shares one (its id the run's first,
    // its sizes the run's sums), so a long list never draws more segments than fit.
    struct Drawn {
        Segment segment;
        double width = 0;
        friend bool operator==(const Drawn&, const Drawn&) = default;
    };
    std::vector<Drawn> drawn(double width, double spacing, double minimum) const;

    friend bool operator==(const ReviewMeterModel&, const ReviewMeterModel&) = default;

private:
    // The segments merged down to at most `room` (see `drawn`).
    std::vector<Segment> merged(std::size_t room) const;
};

} // namespace kelvarin
