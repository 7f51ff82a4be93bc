#include "Features/Review/ReviewMeterModel.h"

#include <algorithm>

namespace kelvarin {

ReviewMeterModel::ReviewMeterModel(const std::vector<ReviewGroup>& groups,
                                   const std::optional<std::string>& open,
                                   const std::optional<std::pair<std::string, double>>& burning) {
    segments.reserve(groups.size());
    for (Safety safety : enumCases<Safety>())
        for (const ReviewGroup& group : groups)
            if (group.safety == safety)
                segments.push_back({group.id, group.safety, group.bytes, group.selectedBytes,
                                    open && *open == group.id,
                                    burning && burning->first == group.id ? burning->second : 0.0});
}

std::int64_t ReviewMeterModel::bytes(Safety safety) const {
    std::int64_t sum = 0;
    for (const Segment& segment : segments)
        sum += segment.safety == safety ? segment.bytes : 0;
    return sum;
}

std::vector<double> ReviewMeterModel::widths(double width, double spacing, double minimum) const {
    if (segments.empty())
        return {};
    const double space = std::max(0.0, width - spacing * static_cast<double>(segments.size() - 1));
    double total = 0;
    for (const Segment& segment : segments)
        total += static_cast<double>(segment.bytes);
    const double divisor = total < 2 ? 1 : total;
    std::vector<double> raw;
    raw.reserve(segments.size());
    for (const Segment& segment : segments)
        raw.push_back(space * static_cast<double>(segment.bytes) / divisor);
    double deficit = 0;
    double longTotal = 0;
    bool anyShort = false;
    for (double w : raw) {
        if (w < minimum) {
            anyShort = true;
            deficit += minimum - w;
        } else {
            longTotal += w;
        }
    }
    if (!anyShort || !(longTotal > 0))
        return raw;
    std::vector<double> out;
    out.reserve(raw.size());
    for (double w : raw)
        out.push_back(w < minimum ? minimum : std::max(minimum, w - deficit * w / longTotal));
    return out;
}

} // namespace kelvarin
