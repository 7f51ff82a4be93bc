#pragma once

#include "Features/LargeFiles/LargeFilesReport.h"
#include "Features/Resources/ByteUnits.h"
#include "FileSystemPrimitives/EnumText.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// Every choice the user makes in the Large Files section. The threshold decides what the report
// holds; the rest decides which of its entries are shown.
struct LargeFilesFilter {
    enum class AgeBasis { modified, lastOpened };
    // The raw value is the day count.
    enum class Age { any = 0, quarter = 90, year = 365, twoYears = 730 };
    enum class Chip { videos, images, documents, archives, installers, backups, packages, downloads };

    struct Scope {
        enum class Kind { home, disk, folder };
        Kind kind = Kind::home;
        std::string folder; // absolute, only for `folder`

        static Scope home() { return {Kind::home, {}}; }
        static Scope disk() { return {Kind::disk, {}}; }
        static Scope at(std::string folder) { return {Kind::folder, std::move(folder)}; }

        friend bool operator==(const Scope&, const Scope&) = default;
    };

    static constexpr std::int64_t standardThreshold = 100'000'000;
    // No threshold is stored below this.
    static constexpr std::int64_t smallestThreshold = 1'000'000;

    std::int64_t threshold = standardThreshold;
    std::optional<std::int64_t> maximum;
    AgeBasis basis = AgeBasis::modified;
    Age age = Age::any;
    std::set<Chip> chips;
    Scope scope;
    std::vector<std::string> excluded;
    ByteUnits units = ByteUnits::decimal;

    using TimePoint = std::chrono::system_clock::time_point;

    // Whether an entry of the report is shown; the threshold is the report's business.
    bool matches(const LargeFile& file, std::optional<TimePoint> lastOpened, std::string_view home,
                 TimePoint now) const;
    bool isInScope(std::string_view path, std::string_view home) const;
    bool isExcluded(std::string_view path) const;

    // The default filter in the given units; its threshold is 100,000,000 in either unit system
    // (defaultThreshold is the one re-expressed in the units).
    static LargeFilesFilter standard(ByteUnits units);
    // The filter a launch starts from: the standard one in the shared units, its threshold the
    // default of those units (100 MiB in binary units), so that nothing reads as a filter the
    // user set.
    static LargeFilesFilter atLaunch();
    static std::int64_t defaultThreshold(ByteUnits units);
    static std::vector<std::int64_t> thresholdPresets(ByteUnits units);
    static std::vector<std::int64_t> maximumPresets(ByteUnits units);
    static std::optional<Age> ageFromDays(int days);
    static LargeFileKind kindOf(Chip chip);

    friend bool operator==(const LargeFilesFilter&, const LargeFilesFilter&) = default;
};

template <>
inline constexpr auto enumNames<LargeFilesFilter::Chip> = nameTable<LargeFilesFilter::Chip>({
    {LargeFilesFilter::Chip::videos, "videos"},
    {LargeFilesFilter::Chip::images, "images"},
    {LargeFilesFilter::Chip::documents, "documents"},
    {LargeFilesFilter::Chip::archives, "archives"},
    {LargeFilesFilter::Chip::installers, "installers"},
    {LargeFilesFilter::Chip::backups, "backups"},
    {LargeFilesFilter::Chip::packages, "packages"},
    {LargeFilesFilter::Chip::downloads, "downloads"},
});

template <>
inline constexpr auto enumNames<LargeFilesFilter::AgeBasis> = nameTable<LargeFilesFilter::AgeBasis>({
    {LargeFilesFilter::AgeBasis::modified, "modified"},
    {LargeFilesFilter::AgeBasis::lastOpened, "lastOpened"},
});

template <>
inline constexpr auto enumNames<LargeFilesFilter::Age> = nameTable<LargeFilesFilter::Age>({
    {LargeFilesFilter::Age::any, "any"},
    {LargeFilesFilter::Age::quarter, "quarter"},
    {LargeFilesFilter::Age::year, "year"},
    {LargeFilesFilter::Age::twoYears, "twoYears"},
});

} // namespace kelvarin
