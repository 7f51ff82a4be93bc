#pragma once

#include "Features/LargeFiles/LargeFilesFilter.h"
#include "Features/ScanSessions/ScanSession.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvarin {

// What the section shows: the gate until a report exists (and while a finished scan is still
// being shown), the locked card for a failed scan, the message for an empty report, else the list.
enum class LargeFilesFace { gate, lockedGate, empty, list };

template <>
inline constexpr auto enumNames<LargeFilesFace> = nameTable<LargeFilesFace>({
    {LargeFilesFace::gate, "gate"},
    {LargeFilesFace::lockedGate, "lockedGate"},
    {LargeFilesFace::empty, "empty"},
    {LargeFilesFace::list, "list"},
});

// `state` is LargeFilesModel::ScreenState by its case name.
LargeFilesFace largeFilesFace(std::string_view state, bool isFinishing);

// Where the gate's ruler marks the threshold: 1 MB at 0, each decade a fifth, 100 GB and up at 1.
double thresholdShare(std::int64_t threshold);

// The gate's line under its title, by the selected session's phase and the filter's scope.
QString gateDetailText(ScanSession::Phase phase, const LargeFilesFilter::Scope& scope, const QString& size,
                       const QString& disk);
// The gate's "Scope" fact.
QString scopeText(const LargeFilesFilter::Scope& scope, const QString& disk);

// The toolbar's menu values.
QString ageTitle(LargeFilesFilter::Age age);
bool sizeIsActive(const LargeFilesFilter& filter);
QString placeTitle(const LargeFilesFilter::Scope& scope);
QString placeValue(const LargeFilesFilter& filter);
// Active when the place differs from the usual one for the shown disk, or a folder is excluded.
bool placeIsActive(const LargeFilesFilter& filter, bool startupShown);

// The filter "Reset Filters" writes: the standard one in the current units with the default
// threshold, the scope fitted to the shown disk, the excluded folders kept.
LargeFilesFilter resetFilter(const LargeFilesFilter& current, ByteUnits units,
                             const LargeFilesFilter::Scope& fittedHome);
// The filter re-expressed in other units: the threshold never below 1,000,000, no maximum stays none.
LargeFilesFilter filterInUnits(const LargeFilesFilter& filter, ByteUnits units);

// The threshold sheet: whole units of the current threshold, rounded down; the threshold a typed
// number gives (clamped to 1 … the largest count of units a signed 64-bit size holds), none for
// text that is not a whole number.
std::int64_t unitBytes(ByteUnits units);
std::int64_t sheetUnits(std::int64_t threshold, ByteUnits units);
std::optional<std::int64_t> sheetThreshold(const QString& typed, ByteUnits units);

// One segment of the strip of largest files: a row's file, or the rest as "more".
struct StripSegment {
    int row = -1; // -1 for "more"
    std::int64_t bytes = 0;
    double width = 0;
    bool showsSymbol = false;
    bool showsSize = false;
    bool showsName = false;
    bool isPadded = false;

    friend bool operator==(const StripSegment&, const StripSegment&) = default;
};

// The ten largest rows and one "more" segment for the rest, over the strip's width; sizes in row
// order (largest first).
std::vector<StripSegment> stripSegments(const std::vector<std::int64_t>& allocated, double width);

// The total's size text split at its first space into the number and the unit.
std::pair<QString, QString> sizeParts(const QString& formatted);

// The inspector's facts tooltip: the logical size only when it differs from the size on disk.
QString sizeTooltip(std::int64_t logical, std::int64_t allocated);

} // namespace kelvarin
