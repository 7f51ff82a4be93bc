#pragma once

#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/ReviewItem.h"
#include "FileSystemPrimitives/EnumText.h"
#include "Rules/AppFootprint.h"
#include "Rules/IgnoredFolders.h"
#include "Rules/InstalledApp.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvarin {

// Why a footprint item stays.
// `keptWithApp`: made for an AppImage that stays (its menu entry, icons and file types), which
// would lose its launcher without them.
enum class RemainReason { notSelected, shared, shownOnly, notChecked, needsPassword, ignored, keptWithApp };
template <>
inline constexpr auto enumNames<RemainReason> = nameTable<RemainReason>({
    {RemainReason::notSelected, "notSelected"},
    {RemainReason::shared, "shared"},
    {RemainReason::shownOnly, "shownOnly"},
    {RemainReason::notChecked, "notChecked"},
    {RemainReason::needsPassword, "needsPassword"},
    {RemainReason::ignored, "ignored"},
    {RemainReason::keptWithApp, "keptWithApp"},
});

// Whether the user may move an application's file to the Trash without an administrator: under
// the home folder, owned by the running user, owned by no package, and inside no Flatpak or snap
// installation. Write access alone would pass every system file for root. Reads the disk.
struct AppRemoval {
    std::string home;
    uid_t user = 0;
    // Whether dpkg lists the path among a package's files.
    std::function<bool(const std::string&)> packageOwns;
    // Flatpak installations and snapd's folders, whose files their tools remove.
    std::vector<std::string> installations;

    // The removal test of this process: its home, its user, dpkg's lists and the usual installations.
    static AppRemoval current();
    bool mayMove(const std::string& path) const;
};

// Whether a Flatpak app still counts as installed for its data's guard: gone only when Flatpak
// answered for every installation (`listed`), none lists the ID and no installation deploys it nor
// a sandbox of it runs (`deployedOrRunning`). No answer keeps the data.
bool flatpakAppInstalled(std::string_view id, const std::optional<std::set<std::string>>& listed,
                         const std::function<bool(std::string_view)>& deployedOrRunning);

// The Review items of one application's uninstall, and for every footprint item not proposed as a
// selected item, why it stays.
struct UninstallPlan {
    std::vector<ReviewItem> items;
    std::map<std::string, RemainReason> left;

    // Measures items and asks the removal test: run it off the main thread.
    static UninstallPlan build(const InstalledApp& app, const std::vector<FootprintItem>& items,
                               std::chrono::system_clock::time_point scannedAt, const IgnoredFolders& ignored,
                               const AppRemoval& removal, const FileIdentityReader& reader = {});
    // The bytes that would go and that would stay, from the items alone (and the removal test for
    // the bundle).
    static std::pair<std::int64_t, std::int64_t>
    split(const std::vector<FootprintItem>& items, const std::function<bool(const std::string&)>& mayMove);
    // The same of some of a footprint's items, whose AppImage stays or not (`appImageStays`).
    static std::pair<std::int64_t, std::int64_t> split(const std::vector<FootprintItem>& items,
                                                       const std::function<bool(const std::string&)>& mayMove,
                                                       bool appImageStays);
    // Whether the footprint `items` holds an AppImage's own file that would stay: what was made for
    // it to start it then stays too.
    static bool appImageStays(const std::vector<FootprintItem>& items,
                              const std::function<bool(const std::string&)>& mayMove);
    // Whether one item would go, by the same test as `split`; `appImageStays` as above, of the
    // footprint the item belongs to.
    static bool goes(const FootprintItem& item, const std::function<bool(const std::string&)>& mayMove,
                     bool appImageStays = false);
    // What every item of the app's plan waits on: its ID (an AppImage's file, which has none, as
    // listed and with links resolved), then its embedded IDs. Nothing moves while one of them runs.
    static std::vector<std::string> guards(const InstalledApp& app);

    friend bool operator==(const UninstallPlan&, const UninstallPlan&) = default;
};

// After a clean: how much of the footprint went to the Trash, what its tool removed for good, and
// what stayed and why.
struct UninstallOutcome {
    struct Remaining {
        FootprintItem item;
        RemainReason reason;
        friend bool operator==(const Remaining&, const Remaining&) = default;
    };
    // In the Trash, where Recovery can put it back.
    std::int64_t movedBytes = 0;
    int movedCount = 0;
    std::vector<Remaining> remaining;
    // Removed by its tool (a Flatpak app Flatpak uninstalled): gone, not in the Trash.
    std::int64_t removedBytes = 0;
    int removedCount = 0;

    // None while no footprint item's path is among the moved paths. `goneTools`: the paths of
    // items a tool removed (a Flatpak app no longer listed), which no move records.
    static std::optional<UninstallOutcome> compute(const std::vector<FootprintItem>& items,
                                                   const std::set<AppDataGroup>& unchecked,
                                                   const UninstallPlan* plan,
                                                   const std::set<std::string>& movedPaths,
                                                   const std::set<std::string>& goneTools = {});
    std::int64_t remainingBytes() const;

    friend bool operator==(const UninstallOutcome&, const UninstallOutcome&) = default;
};

} // namespace kelvarin
