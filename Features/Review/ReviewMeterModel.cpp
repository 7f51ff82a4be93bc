/*
 * Lays out a bar of sizes. The constructor makes one segment per group, class by class, and drawn
 * turns them into what a width can show: it works out how many segments have room, lets merged
 * join the surplus when there are too many, and passes the result to widths. Segments of one class
 * stand side by side, which keeps the number of merged runs low.
 */
#include "Features/Review/ReviewMeterModel.h"

#include <algorithm>
#include <cmath>

namespace kelvarin {

const std::string& ReviewMeterModel::Segment::id() const {
    static const std::string none;
    return group ? group->id : none;
}

ReviewMeterModel::ReviewMeterModel(const SharedGroups& groups, const std::optional<std::string>& open,
                                   const std::optional<std::pair<std::string, double>>& burning) {
    segments.reserve(groups.size());
    // One pass per class keeps the groups of a class in list order. ReviewPresentation::update
    // numbers the segments by the same two loops, so the two must agree.
    for (Safety safety : enumCases<Safety>())
        for (std::size_t g = 0; g < groups.size(); ++g)
            if (const ReviewGroup& group = groups[g]; group.safety == safety)
                segments.push_back({groups.shared(g), group.safety, group.bytes, group.selectedBytes,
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
    // Sizes are whole bytes, so a total of 1 divides by 1 either way, and a total of 0 gives zero
    // widths instead of a division by zero.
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
    // With no short segment there is nothing to even out; with no long one there is nothing to
    // take from, so the widths stay as they are, even under the minimum.
    if (!anyShort || !(longTotal > 0))
        return raw;
    std::vector<double> out;
    out.reserve(raw.size());
    // Raw widths 1, 39 and 60 with a minimum of 4: the deficit of 3 is taken from the long 99,
    // giving 4, about 37.8 and about 58.2, still 100 together.
    for (double w : raw)
        out.push_back(w < minimum ? minimum : std::max(minimum, w - deficit * w / longTotal));
    return out;
}

std::vector<ReviewMeterModel::Drawn> ReviewMeterModel::drawn(double width, double spacing,
                                                             double minimum) const {
    // n segments need n * minimum + (n - 1) * spacing, solved here for n. The cap at 1e9 comes
    // before the cast, as a huge quotient might not fit the integer.
    const double fits = std::floor((width + spacing) / (minimum + spacing));
    const std::size_t room = fits >= 1 ? static_cast<std::size_t>(std::min(fits, 1e9)) : 1;
    ReviewMeterModel shown;
    if (segments.size() > room)
        shown.segments = merged(room);
    const ReviewMeterModel& source = segments.size() > room ? shown : *this;
    const std::vector<double> sized = source.widths(width, spacing, minimum);
    std::vector<Drawn> out;
    out.reserve(sized.size());
    for (std::size_t i = 0; i < sized.size(); ++i)
        out.push_back({source.segments[i], sized[i]});
    return out;
}

std::vector<ReviewMeterModel::Segment> ReviewMeterModel::merged(std::size_t room) const {
    const std::size_t count = segments.size();
    std::size_t classes = 0;
    for (std::size_t i = 0; i < count; ++i)
        classes += i == 0 || segments[i].safety != segments[i - 1].safety ? 1 : 0;
    // Each segment kept alone can split a run in two: kept ones and runs together stay within room.
    const std::size_t keep = room > classes ? (room - classes) / 2 : 0;
    std::vector<char> kept(count, 0);
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < count && chosen < keep; ++i)
        if (segments[i].isOpen || segments[i].burned > 0) {
            kept[i] = 1;
            ++chosen;
        }
    std::vector<std::size_t> others;
    others.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        if (!kept[i])
            others.push_back(i);
    const std::size_t largest = std::min(keep - chosen, others.size());
    if (largest > 0) {
        // Equal sizes fall back to place, so the choice does not depend on how nth_element
        // reorders them.
        const auto larger = [&](std::size_t a, std::size_t b) {
            return segments[a].bytes != segments[b].bytes ? segments[a].bytes > segments[b].bytes : a < b;
        };
        std::nth_element(others.begin(), others.begin() + std::ptrdiff_t(largest) - 1, others.end(), larger);
        for (std::size_t k = 0; k < largest; ++k)
            kept[others[k]] = 1;
    }
    std::vector<Segment> out;
    bool inRun = false;
    for (std::size_t i = 0; i < count; ++i) {
        const Segment& segment = segments[i];
        if (kept[i]) {
            out.push_back(segment);
            inRun = false;
        } else if (inRun && out.back().safety == segment.safety) {
            // The run keeps the group of its first member, and so its id.
            Segment& run = out.back();
            run.bytes += segment.bytes;
            run.selectedBytes += segment.selectedBytes;
            run.isOpen = run.isOpen || segment.isOpen;
            run.burned = std::max(run.burned, segment.burned);
        } else {
            out.push_back(segment);
            inRun = true;
        }
    }
    return out;
}

} // namespace kelvarin
