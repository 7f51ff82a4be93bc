#pragma once

#include "Features/ToolCards/DeveloperReport.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin {

// The projects of one tool as dots on a day scale: how long ago each last changed, sized by the
// space its data takes, split by the inactivity threshold.
struct DeveloperStrip {
    using Date = std::chrono::system_clock::time_point;

    struct Dot {
        enum class Holds { packages, buildOutput };

        std::string id; // the project folder's path
        std::string name;
        std::int64_t size = 0;
        double days = 0; // from the last activity to the scan, never negative
        std::optional<Date> keptUntil;
        Holds holds = Holds::packages;
        std::vector<std::string> paths; // each once, first seen first

        // Past the threshold: older than it and not kept active.
        bool isPast(double threshold) const { return !keptUntil && days > threshold; }

        friend bool operator==(const Dot&, const Dot&) = default;
    };

    struct Point {
        double x = 0;
        double y = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };
    using Layout = std::map<std::string, Point>;

    std::vector<Dot> dots; // size descending, equal sizes by id

    DeveloperStrip() = default;
    // The inactive and active projects of a tool's items, as of the scan date.
    DeveloperStrip(const std::vector<DeveloperItem>& items, Date scanDate);

    // The dots not past the threshold, then those past it, each in strip order.
    std::pair<std::vector<Dot>, std::vector<Dot>> partition(double threshold) const;
    // Sized by the square root of the dot's share of the largest, with a base that shrinks as the
    // strip fills (13 down to 6 points); never below `minimum`.
    double dotRadius(const Dot& dot, double minimum) const;
    // The dots' centres in a band of the given size, none overlapping where room allows. Kept for
    // the last size asked, as a window asks again on every frame.
    Layout layout(double width, double height) const;

    // 0 at the left end, 1 at 1,095 days, logarithmic in between.
    static double scalePosition(double days);

    friend bool operator==(const DeveloperStrip& a, const DeveloperStrip& b) { return a.dots == b.dots; }

private:
    struct Memo {
        std::mutex lock;
        std::optional<std::pair<double, double>> size;
        std::vector<Dot> dots; // what it was laid out for: the dots are a public field
        Layout layout;
    };
    std::shared_ptr<Memo> memo_ = std::make_shared<Memo>();
};

// The inactivity threshold's values on the strip: 30, 60, 90, 180 and 365 days.
namespace DeveloperTimeStrip {

inline constexpr std::int64_t candidates[] = {30, 60, 90, 180, 365};

// The candidate nearest to a scale position; ties keep the smaller.
std::int64_t snapDays(double x);
// The candidate reached from a day count by a number of steps (positive to the right).
std::int64_t stepDays(std::int64_t days, std::int64_t steps);

} // namespace DeveloperTimeStrip

} // namespace kelvarin
