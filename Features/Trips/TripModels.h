#pragma once

#include "FileSystemPrimitives/EnumText.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kelvarin {

// What a trip from an Overview link needs of the three section models it prepares and watches.
// The section models implement these beside their own folders' code, so no section includes the
// shell; until one lands the navigator holds none for it, and a trip there never settles. Each
// model tells its change signals to `SectionNavigator::refreshFingerprint`.

// The Developer section's filter a link may ask for.
enum class DeveloperFilter { all, safe, check, keep };

template <>
inline constexpr auto enumNames<DeveloperFilter> = nameTable<DeveloperFilter>({
    {DeveloperFilter::all, "all"},
    {DeveloperFilter::safe, "safe"},
    {DeveloperFilter::check, "check"},
    {DeveloperFilter::keep, "keep"},
});

// The Explorer's scope model and model. Scopes, focus, filter and order are passed as texts that are
// equal for equal values and differ whenever any field differs (an absent focus included).
class ExplorerTripModel {
public:
    virtual ~ExplorerTripModel() = default;
    virtual std::string scope() const = 0;
    virtual std::string scopeForReveal(const std::string& path) const = 0;
    virtual void choose(const std::string& scope, bool scan) = 0;
    virtual std::optional<std::string> pendingReveal() const = 0;
    virtual void setPendingReveal(std::optional<std::string> path) = 0;
    // Focuses the revealed row first and clears the pending reveal last.
    virtual void applyPendingReveal() = 0;
    virtual std::string focus() const = 0;
    virtual std::string searchText() const = 0;
    virtual std::string filter() const = 0;
    virtual std::string order() const = 0;
    virtual std::int64_t checkedCount() const = 0;
};

enum class ApplicationsFilter { all, running, applications, user, system };

template <>
inline constexpr auto enumNames<ApplicationsFilter> = nameTable<ApplicationsFilter>({
    {ApplicationsFilter::all, "all"},
    {ApplicationsFilter::running, "running"},
    {ApplicationsFilter::applications, "applications"},
    {ApplicationsFilter::user, "user"},
    {ApplicationsFilter::system, "system"},
});

class ApplicationsTripModel {
public:
    virtual ~ApplicationsTripModel() = default;
    virtual std::optional<std::string> selection() const = 0;
    // Notifies only when the value differs.
    virtual void setSelection(std::optional<std::string> path) = 0;
    virtual ApplicationsFilter filter() const = 0;
    virtual std::string search() const = 0;
};

enum class DeveloperAge { any, month, quarter, halfYear };
enum class DeveloperUsage { all, inactive, inUse };

template <>
inline constexpr auto enumNames<DeveloperAge> = nameTable<DeveloperAge>({
    {DeveloperAge::any, "any"},
    {DeveloperAge::month, "month"},
    {DeveloperAge::quarter, "quarter"},
    {DeveloperAge::halfYear, "halfYear"},
});
template <>
inline constexpr auto enumNames<DeveloperUsage> = nameTable<DeveloperUsage>({
    {DeveloperUsage::all, "all"},
    {DeveloperUsage::inactive, "inactive"},
    {DeveloperUsage::inUse, "inUse"},
});

// Every setter notifies only when the value differs.
class DeveloperTripModel {
public:
    virtual ~DeveloperTripModel() = default;
    virtual DeveloperFilter filter() const = 0;
    virtual void setFilter(DeveloperFilter filter) = 0;
    virtual DeveloperAge age() const = 0;
    virtual void setAge(DeveloperAge age) = 0;
    virtual DeveloperUsage usage() const = 0;
    virtual void setUsage(DeveloperUsage usage) = 0;
    virtual std::optional<std::string> project() const = 0;
    virtual void setProject(std::optional<std::string> project) = 0;
    virtual std::optional<std::string> selection() const = 0;
    virtual void setSelection(std::optional<std::string> selection) = 0;
    virtual std::optional<std::string> arrival() const = 0;
    virtual void setArrival(std::optional<std::string> arrival) = 0;
};

} // namespace kelvarin
