#include "Features/Developer/DeveloperStrip.h"

#include "FileSystemPrimitives/PathComponents.h"
#include "StorageEngine/SaturatingAdd.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace kelvarin {

namespace {

constexpr std::string_view packagesRuleID = "node.project-modules";
constexpr double secondsPerDay = 86'400;
// The largest radius a dot can have: the base's upper bound (a smaller minimum never raises it).
constexpr double largestBase = 13;

// The horizontal offsets tried around a dot's place, in order.
constexpr double offsets[] = {0, 4, -4, 8, -8, 12, -12};

} // namespace

// Made again on every change of the selection or the filters, for a thousand projects: the
// projects are found by a view of their path, a dot's paths are few enough to search in place, and
// the order is sorted as indices before the dots are moved once into it.
DeveloperStrip::DeveloperStrip(const std::vector<DeveloperItem>& items, Date scanDate) {
    std::unordered_map<std::string_view, std::size_t> index;
    std::vector<Dot> found;
    for (const DeveloperItem& item : items) {
        if (item.usage != ProjectUsage::inactive && item.usage != ProjectUsage::active)
            continue;
        index.reserve(index.size() + item.entries.size());
        for (const DeveloperEntry& entry : item.entries) {
            if (!entry.match || !entry.match->project || !entry.match->project->lastActivity)
                continue;
            const ProjectMatch& project = *entry.match->project;
            const auto [at, isNew] = index.try_emplace(project.path, found.size());
            if (isNew) {
                Dot dot;
                dot.id = project.path;
                dot.name = entry.projectName ? *entry.projectName : std::string(lastComponent(project.path));
                const double seconds =
                    std::chrono::duration<double>(scanDate - *project.lastActivity).count();
                dot.days = std::max(seconds / secondsPerDay, 0.0);
                dot.keptUntil = project.keptActiveUntil;
                found.push_back(std::move(dot));
            }
            Dot& dot = found[at->second];
            dot.size = saturatingAdd(dot.size, entry.size);
            if (item.rule->id != packagesRuleID)
                dot.holds = Dot::Holds::buildOutput;
            if (std::ranges::find(dot.paths, entry.path) == dot.paths.end())
                dot.paths.push_back(entry.path);
        }
    }
    // Ids are unique, so the order is total and needs no stable sort.
    std::vector<std::size_t> order(found.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::ranges::sort(order, [&](std::size_t a, std::size_t b) {
        if (found[a].size != found[b].size)
            return found[a].size > found[b].size;
        return found[a].id < found[b].id;
    });
    dots.reserve(found.size());
    for (const std::size_t i : order)
        dots.push_back(std::move(found[i]));
}

std::pair<std::vector<DeveloperStrip::Dot>, std::vector<DeveloperStrip::Dot>>
DeveloperStrip::partition(double threshold) const {
    std::pair<std::vector<Dot>, std::vector<Dot>> parts;
    for (const Dot& dot : dots)
        (dot.isPast(threshold) ? parts.second : parts.first).push_back(dot);
    return parts;
}

double DeveloperStrip::dotRadius(const Dot& dot, double minimum) const {
    if (dots.empty() || dots.front().size < 1)
        return minimum;
    const double base = std::clamp(80 / std::sqrt(static_cast<double>(dots.size())), 6.0, largestBase);
    const double radius =
        base * std::sqrt(static_cast<double>(dot.size) / static_cast<double>(dots.front().size));
    return minimum > radius ? minimum : radius;
}

double DeveloperStrip::scalePosition(double days) {
    if (!(days > 0))
        return 0;
    return std::log(std::min(days, 1095.0) / 15 + 1) / std::log(74.0);
}

DeveloperStrip::Layout DeveloperStrip::layout(double width, double height) const {
    const std::lock_guard guard(memo_->lock);
    if (memo_->size == std::pair(width, height) && memo_->dots == dots)
        return memo_->layout;

    // Placed circles, bucketed by x. A candidate can only touch circles within its reach, so for
    // each horizontal place the circles in reach are gathered once and its vertical tries test only
    // them: the same tests, with the same outcomes, as testing every placed circle.
    struct Circle {
        double x, y, r;
    };
    constexpr double bucketWidth = 32;
    std::unordered_map<std::int64_t, std::vector<Circle>> buckets;
    double largestPlaced = 0;
    const auto bucketOf = [](double x) { return static_cast<std::int64_t>(std::floor(x / bucketWidth)); };
    std::vector<Circle> near;
    const auto gather = [&](double x, double r) {
        near.clear();
        const double reach = r + largestPlaced + 1;
        for (std::int64_t b = bucketOf(x - reach), last = bucketOf(x + reach); b <= last; ++b) {
            const auto found = buckets.find(b);
            if (found == buckets.end())
                continue;
            for (const Circle& c : found->second)
                if (std::abs(x - c.x) < r + c.r + 1)
                    near.push_back(c);
        }
    };
    const auto fits = [&](double x, double y, double r) {
        return std::ranges::none_of(
            near, [&](const Circle& c) { return std::hypot(x - c.x, y - c.y) < r + c.r + 1; });
    };

    Layout centres;
    const double middle = height / 2;
    for (const Dot& dot : dots) {
        const double r = dotRadius(dot, 3);
        const double baseX = (width - 26) * scalePosition(dot.days) + 13;
        const auto tries = static_cast<std::int64_t>(std::floor(2 * std::max(middle - r, 0.0)));
        std::optional<Point> placed;
        for (const double offset : offsets) {
            double x = baseX + offset;
            if (!(x > r))
                x = r;
            if (x > width - r)
                x = width - r;
            gather(x, r);
            for (std::int64_t j = 0; j <= tries && !placed; ++j) {
                const auto step = static_cast<double>((j + 1) / 2);
                const double y = j % 2 == 1 ? middle - step : middle + step;
                if (fits(x, y, r))
                    placed = Point{x, y};
            }
            if (placed)
                break;
        }
        const Point centre = placed.value_or(Point{baseX, middle});
        buckets[bucketOf(centre.x)].push_back(Circle{centre.x, centre.y, r});
        largestPlaced = std::max(largestPlaced, r);
        centres[dot.id] = centre;
    }
    memo_->size = std::pair(width, height);
    memo_->dots = dots;
    memo_->layout = centres;
    return centres;
}

namespace DeveloperTimeStrip {

std::int64_t snapDays(double x) {
    std::int64_t best = candidates[0];
    for (const std::int64_t candidate : candidates)
        if (std::abs(DeveloperStrip::scalePosition(static_cast<double>(candidate)) - x) <
            std::abs(DeveloperStrip::scalePosition(static_cast<double>(best)) - x))
            best = candidate;
    return best;
}

std::int64_t stepDays(std::int64_t days, std::int64_t steps) {
    constexpr std::int64_t last = std::size(candidates) - 1;
    std::int64_t index = last;
    for (std::int64_t i = 0; i <= last; ++i)
        if (candidates[i] >= days) {
            index = i;
            break;
        }
    if (days != candidates[index] && steps > 0)
        --index;
    return candidates[std::clamp(index + steps, std::int64_t{0}, last)];
}

} // namespace DeveloperTimeStrip

} // namespace kelvarin
