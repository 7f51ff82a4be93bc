/*
 * Turns an application's footprint into a plan for removing it, and after a clean into a tally of
 * what went and what stayed. `build` takes each footprint item through a fixed order of tests. It
 * ends as a review item, as a reason in `left`, or as both when it is offered but not preselected.
 * `goes` and `split` estimate the same choice from the listed items alone, measuring nothing.
 * `AppRemoval::mayMove` answers for the application's own files in both paths, and
 * `UninstallOutcome::compute` later reads `left` to explain the remains.
 */
#include "Features/Applications/UninstallPlan.h"

#include "Cleanup/FileURL.h"
#include "Cleanup/ItemDate.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/Uuid.h"
#include "Rules/DpkgDatabase.h"
#include "Rules/LinuxFootprintRules.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace kelvarin {

namespace {

// Strictly below `folder`: the folder itself does not count. The added slash keeps "/home/anna"
// from counting as inside "/home/ann".
bool isInside(const std::string& path, const std::string& folder) {
    if (folder.empty())
        return false;
    const std::string base = folder.ends_with('/') ? folder : folder + "/";
    return path.starts_with(base);
}

// An absolute path without empty, "." or ".." components: only such a path lies where it reads.
bool isPlain(std::string_view path) {
    if (!path.starts_with('/'))
        return false;
    for (path.remove_prefix(1); !path.empty();) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string_view::npos)
            break;
        // A path that ends in a slash leaves nothing after this step and is refused: "/a/b/" fails
        // where "/a/b" passes.
        path.remove_prefix(slash + 1);
        if (path.empty())
            return false;
    }
    return true;
}

bool isFlatpakApp(const FootprintItem& item) {
    return item.ruleID == flatpakAppRuleID;
}

bool isMadeForAppImage(const FootprintItem& item) {
    return item.ruleID && madeForAppImage(*item.ruleID);
}

// Kinds whose app stays installed whatever happens here: their data is only offered, never
// preselected, since the app may still use it.
bool appStays(AppSourceKind kind) {
    return kind == AppSourceKind::flatpakSystem || kind == AppSourceKind::snap ||
           kind == AppSourceKind::package || kind == AppSourceKind::basePackage ||
           kind == AppSourceKind::manual;
}

// The item Flatpak removes: the deploy folder of the app's ref, one-way, never preselected.
std::optional<ReviewItem> flatpakItem(const InstalledApp& app, const FootprintItem& item,
                                      const std::vector<std::string>& guards, double scanned,
                                      const FileIdentityReader& reader) {
    // Without a ref that makes a valid tool object ID, Flatpak could not be told what to remove,
    // so nothing is offered.
    if (!ToolObjectID::make(ToolObjectKind::flatpakApp, app.ref))
        return std::nullopt;
    // The answer has two layers, and both must hold a value before the double dereference below.
    const auto identity = reader.identity(item.path);
    if (!identity || !*identity)
        return std::nullopt;
    ReviewItem review{
        .id = Uuid::random(),
        .url = FileURL::fromPath(item.path),
        .fileIdentity = **identity,
        .source = ModuleID::applications,
        .ruleID = item.ruleID,
        .allocatedSize = item.bytes,
        .estimatedReclaim = item.bytes,
        .mayFreeLess = !item.bytes.has_value(),
        .risk = Risk::review,
        .confidence = item.confidence,
        .evidence = {item.evidence},
        .action = RuleAction::toolCommand,
        .requiresNotRunning = guards,
        .scannedAt = scanned,
        .owner = ItemOwner{.name = app.name, .path = app.path},
        .toolObject = ToolObject{.kind = ToolObjectKind::flatpakApp,
                                 .id = app.ref,
                                 .name = app.name,
                                 .bytes = item.bytes,
                                 .facts = {},
                                 .context = std::nullopt},
    };
    // The size read with the identity gives way to the footprint's listed size, so the identity
    // and the size shown agree.
    review.fileIdentity.size = item.bytes.value_or(0);
    return ReviewItem::make(std::move(review), false);
}

} // namespace

// Every doubt counts as installed: no list at all, or no `deployedOrRunning` to ask. With a list
// of {"a.b.C"}, "a.b.C" is installed at once, while "x.y.Z" depends on the second question.
bool flatpakAppInstalled(std::string_view id, const std::optional<std::set<std::string>>& listed,
                         const std::function<bool(std::string_view)>& deployedOrRunning) {
    if (!listed || listed->contains(std::string(id)))
        return true;
    return !deployedOrRunning || deployedOrRunning(id);
}

AppRemoval AppRemoval::current() {
    AppRemoval removal;
    removal.home = FileSystemEnvironment::homeFolder();
    removal.user = ::geteuid();
    // dpkg's lists, read for the one path asked: a home file is rarely a package's.
    removal.packageOwns = [](const std::string& path) {
        const auto database = DpkgDatabase::read("/var/lib/dpkg", {path});
        return database && database->owner(path) != nullptr;
    };
    const std::string dataHome = FileSystemEnvironment::baseFolder("XDG_DATA_HOME", ".local/share");
    // The variable replaces the default user installation only when it holds an absolute path. A
    // relative or empty value falls back to "flatpak" under the data home.
    if (const char* user = std::getenv("FLATPAK_USER_DIR"); user != nullptr && user[0] == '/')
        removal.installations.push_back(FileSystemEnvironment::inResolvedHome(user));
    else if (!dataHome.empty())
        removal.installations.push_back(dataHome + "/flatpak");
    removal.installations.insert(removal.installations.end(),
                                 {"/var/lib/flatpak", "/snap", "/var/lib/snapd"});
    return removal;
}

// The text tests come first, then one `lstat`, and the package lookup last, since it reads dpkg's
// lists. An empty `home` refuses every path, and an empty `packageOwns` counts as owned by no
// package.
bool AppRemoval::mayMove(const std::string& path) const {
    if (home.empty() || !isPlain(path) || !isInside(path, home))
        return false;
    for (const std::string& installation : installations) {
        if (path == installation || isInside(path, installation))
            return false;
    }
    // `lstat` looks at a link itself and not at its target, so the owner compared is that of the
    // entry that would move. A path that cannot be read is refused.
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || status.st_uid != user)
        return false;
    return !(packageOwns && packageOwns(path));
}

// Every way to true has checked `item.bytes` first, and `split` relies on that when it
// dereferences the size.
bool UninstallPlan::goes(const FootprintItem& item, const std::function<bool(const std::string&)>& mayMove,
                         bool appImageStays) {
    // Flatpak removes its app when the user confirms it in Review; it counts with its listed size.
    if (isFlatpakApp(item))
        return item.bytes && !item.isShared;
    if (appImageStays && isMadeForAppImage(item))
        return false;
    if (item.group == AppDataGroup::launchAgents || !item.bytes || item.risk != Risk::low || item.isShared ||
        item.confidence != Confidence::high)
        return false;
    // Only the application's own files need the removal test; other groups pass without it. With
    // no `mayMove` given, the bundle stays.
    return item.group != AppDataGroup::bundle || (mayMove && mayMove(item.path));
}

std::pair<std::int64_t, std::int64_t>
UninstallPlan::split(const std::vector<FootprintItem>& items,
                     const std::function<bool(const std::string&)>& mayMove) {
    // Whether the AppImage stays is settled over the whole list before any item is counted, since
    // a menu entry may come before the AppImage it belongs to.
    return split(items, mayMove, appImageStays(items, mayMove));
}

std::pair<std::int64_t, std::int64_t>
UninstallPlan::split(const std::vector<FootprintItem>& items,
                     const std::function<bool(const std::string&)>& mayMove, bool appImageStays) {
    // Items of 300 bytes that goes, 50 that is shared and one of unknown size give {300, 50}: an
    // unknown size adds nothing to either sum.
    std::int64_t moves = 0, stays = 0;
    for (const FootprintItem& item : items) {
        if (goes(item, mayMove, appImageStays))
            moves += *item.bytes;
        else
            stays += item.bytes.value_or(0);
    }
    return {moves, stays};
}

bool UninstallPlan::appImageStays(const std::vector<FootprintItem>& items,
                                  const std::function<bool(const std::string&)>& mayMove) {
    return std::ranges::any_of(items, [&](const FootprintItem& item) {
        // `goes` is called with its default of false here, so the AppImage is judged on its own
        // and not by the answer being worked out.
        return item.ruleID == appImageRuleID && !goes(item, mayMove);
    });
}

std::vector<std::string> UninstallPlan::guards(const InstalledApp& app) {
    std::vector<std::string> guards;
    if (app.bundleID)
        guards.push_back(*app.bundleID);
    // An AppImage has no ID: its running process shows the file itself, links resolved.
    if (app.kind == AppSourceKind::appImage && !app.path.empty()) {
        guards.push_back(app.path);
        // The resolved file is added only when it differs from the listed path, so an AppImage
        // reached without links gives one guard, and one behind a link gives two.
        if (app.program && *app.program != app.path)
            guards.push_back(*app.program);
    }
    guards.insert(guards.end(), app.embeddedBundleIDs.begin(), app.embeddedBundleIDs.end());
    return guards;
}

// The first test that matches gives the reason, so their order matters: an ignored item that also
// has no size reads as ignored. Tests that need no disk access come before the removal test and
// the measuring.
UninstallPlan UninstallPlan::build(const InstalledApp& app, const std::vector<FootprintItem>& items,
                                   std::chrono::system_clock::time_point scannedAt,
                                   const IgnoredFolders& ignored, const AppRemoval& removal,
                                   const FileIdentityReader& reader) {
    const std::vector<std::string> guards = UninstallPlan::guards(app);
    const double scanned = ItemDate::fromTimePoint(scannedAt);

    UninstallPlan plan;
    for (const FootprintItem& item : items) {
        if (ignored.overlaps(item.path)) {
            plan.left[item.path] = RemainReason::ignored;
            continue;
        }
        if (item.group == AppDataGroup::launchAgents || item.risk == Risk::protected_) {
            plan.left[item.path] = RemainReason::shownOnly;
            continue;
        }
        if (!item.bytes) {
            plan.left[item.path] = RemainReason::notChecked;
            continue;
        }
        if (isFlatpakApp(item) && app.kind == AppSourceKind::flatpakUser) {
            if (auto tool = flatpakItem(app, item, guards, scanned, reader))
                plan.items.push_back(std::move(*tool));
            // Set whether or not an item was made: the Flatpak app is never preselected, so it
            // stays unless the user picks it.
            plan.left[item.path] = RemainReason::notSelected;
            continue;
        }
        // Only the bundle is tested here. It is checked before measuring, so an application that
        // may not be moved costs no walk through its files.
        if (item.group == AppDataGroup::bundle && !removal.mayMove(item.path)) {
            plan.left[item.path] = RemainReason::needsPassword;
            continue;
        }
        // The item is measured again because the footprint may be older than the disk. One that
        // fails, is missing or has dataless content is not proposed.
        const auto measured = reader.measure(item.path);
        if (!measured || !*measured || (*measured)->cloudState.hasDatalessContent) {
            plan.left[item.path] = RemainReason::notChecked;
            continue;
        }
        const ItemMeasurement& measurement = **measured;
        bool selected = false;
        Risk risk = item.risk;
        // A shared item is still offered, but unselected and at review risk whatever its own risk
        // was. Its path then stands in `left` and in `items`; a selected item stands only in
        // `items`.
        if (item.isShared) {
            plan.left[item.path] = RemainReason::shared;
            risk = Risk::review;
        } else if (item.risk != Risk::low || item.confidence != Confidence::high || appStays(app.kind)) {
            plan.left[item.path] = RemainReason::notSelected;
        } else {
            selected = true;
        }
        // Hard links may keep the data alive under another name, so such an item carries no
        // estimate and is marked as possibly freeing less. `allocatedSize` still shows the listed
        // size.
        ReviewItem review{
            .id = Uuid::random(),
            .url = FileURL::fromPath(item.path),
            .fileIdentity = measurement.identity,
            .changeTime = measurement.changeTime,
            .source = ModuleID::applications,
            .ruleID = item.ruleID,
            .allocatedSize = item.bytes,
            .estimatedReclaim = measurement.hasHardLinks ? std::nullopt : item.bytes,
            .mayFreeLess = measurement.hasHardLinks,
            .risk = risk,
            .confidence = item.confidence,
            .cloudState = CloudState{.hasDatalessContent = false,
                                     .downloadingStatus = measurement.cloudState.downloadingStatus},
            .evidence = {item.evidence},
            .action = RuleAction::moveToTrash,
            .requiresNotRunning = guards,
            .scannedAt = scanned,
            .owner = ItemOwner{.name = app.name, .path = app.path},
        };
        // A user Flatpak's own data moves only once Flatpak no longer holds the app.
        if (app.kind == AppSourceKind::flatpakUser && item.ruleID == "footprint.linux.flatpak-data" &&
            app.bundleID)
            review.requiresAbsentApp =
                AbsentApp{.identifier = *app.bundleID, .appGroups = {}, .flatpakOnly = true};
        plan.items.push_back(ReviewItem::make(std::move(review), selected));
    }
    // An AppImage that stays keeps its menu entry and icons: without them it would stay on the disk
    // with nothing to start it from.
    const auto ownFile =
        std::ranges::find_if(items, [](const FootprintItem& item) { return item.ruleID == appImageRuleID; });
    // Any entry in `left` counts as staying, including an AppImage that is offered but not
    // preselected.
    if (ownFile != items.end() && plan.left.contains(ownFile->path)) {
        for (const FootprintItem& item : items) {
            // Only an item whose proposal was really erased gets the new reason. One that was
            // never proposed, such as an ignored one, keeps the reason it already has.
            if (!isMadeForAppImage(item) || std::erase_if(plan.items, [&](const ReviewItem& review) {
                                                return review.path() == item.path;
                                            }) == 0)
                continue;
            plan.left[item.path] = RemainReason::keptWithApp;
        }
    }
    return plan;
}

// An item counts once: a path in both sets is taken as moved, not as removed. With nothing gone
// there is no outcome, rather than one full of zeros.
std::optional<UninstallOutcome> UninstallOutcome::compute(const std::vector<FootprintItem>& items,
                                                          const std::set<AppDataGroup>& unchecked,
                                                          const UninstallPlan* plan,
                                                          const std::set<std::string>& movedPaths,
                                                          const std::set<std::string>& goneTools) {
    const auto went = [&](const FootprintItem& item) {
        return movedPaths.contains(item.path) || goneTools.contains(item.path);
    };
    if (std::ranges::none_of(items, went))
        return std::nullopt;
    UninstallOutcome outcome;
    for (const FootprintItem& item : items) {
        if (movedPaths.contains(item.path)) {
            outcome.movedBytes += item.bytes.value_or(0);
            ++outcome.movedCount;
            continue;
        }
        if (goneTools.contains(item.path)) {
            outcome.removedBytes += item.bytes.value_or(0);
            ++outcome.removedCount;
            continue;
        }
        // Used when there is no plan or the plan holds no reason, as for a preselected item that
        // did not move in the end.
        RemainReason reason = item.isShared ? RemainReason::shared : RemainReason::notSelected;
        if (plan) {
            if (const auto found = plan->left.find(item.path); found != plan->left.end())
                reason = found->second;
        }
        outcome.remaining.push_back({item, reason});
    }
    // A group that could not be checked gets one row with an empty path and no size, unless a
    // remaining item already stands for that group.
    for (const AppDataGroup group : unchecked) {
        if (std::ranges::any_of(outcome.remaining, [&](const Remaining& r) { return r.item.group == group; }))
            continue;
        outcome.remaining.push_back({FootprintItem{.path = {},
                                                   .group = group,
                                                   .bytes = std::nullopt,
                                                   .ruleID = std::nullopt,
                                                   .confidence = Confidence::unknown,
                                                   .risk = Risk::review},
                                     RemainReason::notChecked});
    }
    // Largest first, with unknown sizes as -1 so that they follow even empty items: 40, 0,
    // unknown. Equal sizes keep their footprint order.
    std::ranges::stable_sort(outcome.remaining, std::greater<>(),
                             [](const Remaining& r) { return r.item.bytes.value_or(-1); });
    return outcome;
}

// Unknown sizes count as zero here, so the real total may be larger.
std::int64_t UninstallOutcome::remainingBytes() const {
    std::int64_t total = 0;
    for (const Remaining& r : remaining)
        total += r.item.bytes.value_or(0);
    return total;
}

} // namespace kelvarin
