#pragma once

#include "Rules/LargeFileKind.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvarin {

// What the Explorer narrows its items to: a search text, kinds, size bounds and a date condition.
// While one is active the Explorer lists search results instead of the outline.
struct ExplorerFilter {
    // Days; a month is 30 of them, six months 182.
    enum class Period { week = 7, month = 30, sixMonths = 182, year = 365 };
    static std::int64_t length(Period period) { return static_cast<std::int64_t>(period) * 86'400; }

    struct Modified {
        enum class Case { olderThan, newerThan, between, any };
        Case kind = Case::any;
        Period period = Period::week;                  // olderThan, newerThan
        std::optional<std::chrono::sys_seconds> start; // between
        std::optional<std::chrono::sys_seconds> end;   // between

        static Modified any() { return {}; }
        static Modified olderThan(Period p) { return {Case::olderThan, p, {}, {}}; }
        static Modified newerThan(Period p) { return {Case::newerThan, p, {}, {}}; }
        static Modified between(std::optional<std::chrono::sys_seconds> start,
                                std::optional<std::chrono::sys_seconds> end) {
            return {Case::between, Period::week, start, end};
        }
        // The toolbar's choices, in order.
        static const std::vector<Modified>& presets();

        friend bool operator==(const Modified& a, const Modified& b) {
            if (a.kind != b.kind)
                return false;
            if (a.kind == Case::between)
                return a.start == b.start && a.end == b.end;
            return a.kind == Case::any || a.period == b.period;
        }
    };

    std::string query; // trimmed of white space and line breaks at both ends
    std::set<LargeFileKind> kinds;
    std::optional<std::int64_t> minimumSize;
    std::optional<std::int64_t> maximumSize;
    Modified modified;

    // A filter with its query trimmed.
    static ExplorerFilter make(std::string_view query, std::set<LargeFileKind> kinds = {},
                               std::optional<std::int64_t> minimumSize = std::nullopt,
                               std::optional<std::int64_t> maximumSize = std::nullopt,
                               std::optional<Modified> modified = std::nullopt);
    // No text, no kinds, no bounds, any date: what the Explorer starts with.
    static const ExplorerFilter& defaults();
    static std::string trimmed(std::string_view text);

    bool isActive() const;
    // Seconds since 1970: (lower, upper); none without a date condition.
    std::optional<std::pair<double, double>> modifiedRange(std::chrono::system_clock::time_point now) const;

    // The size, date and kind conditions for one item. `kind` is asked only of a file that must
    // match kinds; `isPackage` says whether a folder is a package bundle.
    bool admitsSize(std::int64_t allocated, bool sizeIsExact) const;
    static bool admitsDate(std::int64_t modifiedSeconds,
                           const std::optional<std::pair<double, double>>& range);

    friend bool operator==(const ExplorerFilter&, const ExplorerFilter&) = default;
};

} // namespace kelvarin
