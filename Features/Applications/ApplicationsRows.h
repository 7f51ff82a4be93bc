#pragma once

#include "Features/Trips/TripModels.h"
#include "Rules/AppFootprint.h"
#include "Rules/InstalledApp.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelvarin {

enum class ApplicationsSort { size, name, lastUsed };
template <>
inline constexpr auto enumNames<ApplicationsSort> = nameTable<ApplicationsSort>({
    {ApplicationsSort::size, "size"},
    {ApplicationsSort::name, "name"},
    {ApplicationsSort::lastUsed, "lastUsed"},
});

// One shown application: pointers into the model's lists, valid until they change.
struct ApplicationRow {
    const InstalledApp* app = nullptr;
    const AppFootprint* footprint = nullptr;
    bool isRunning = false;

    std::int64_t total() const { return footprint ? footprint->bundleBytes() + footprint->dataBytes() : 0; }
};

// What the rows are derived from.
struct ApplicationsQuery {
    ApplicationsFilter filter = ApplicationsFilter::all;
    ApplicationsSort sort = ApplicationsSort::size;
    QString search;
    std::optional<std::string> selection;
};

namespace ApplicationsRows {

// The search text without space separators and tabs at its ends (line breaks stay).
QString trimmedQuery(const QString& search);
bool passes(const InstalledApp& app, bool isRunning, ApplicationsFilter filter);
// The rows to show: moved apps left out unless selected, filtered, searched (name, ID or developer,
// ignoring case), sorted stably with the name order as the tie-break. `runningIDs` are the running
// guards (runningAppGuards), which name each listed app that runs as the check before a clean
// does. `footprints` is null when the footprints are not current; `moved` null without a Review
// store.
std::vector<ApplicationRow> rows(const std::vector<InstalledApp>& apps,
                                 const std::unordered_map<std::string, AppFootprint>* footprints,
                                 const std::set<std::string>& runningIDs, const std::set<std::string>* moved,
                                 const ApplicationsQuery& query);
// How many apps a filter lets through before searching, moved apps left out.
int count(const std::vector<InstalledApp>& apps, const std::set<std::string>& runningIDs,
          const std::set<std::string>* moved, ApplicationsFilter filter);

} // namespace ApplicationsRows

} // namespace kelvarin
