/*
 * Turns the facts of a footprint, a plan or an outcome into what the views draw: symbols,
 * translated texts, colour names, and the shares of bars and rings. The functions hold no state
 * and work from their arguments, with mayMove handed in by the caller. Texts for an own file that
 * stays come from keptReason(), which remainDisplay() also uses, and the app's own file is named
 * through shownPath() and ownFile().
 */
#include "Features/Applications/AppVisuals.h"

#include "Features/Resources/Texts.h"
#include "Features/Review/ItemLabel.h"
#include "FileSystemPrimitives/PathComponents.h"

#include <algorithm>

namespace kelvarin::AppVisuals {

// The first match wins, so the order is the rule. Trash outranks the rest, and unchecked applies
// to an empty group alone: one that is partly unreadable but has items is tagged by those items.
// Launch agents that get past these two tests are shown only, with or without items, while another
// group that was checked and found empty gets no tag.
std::optional<TagKind> tagKind(AppDataGroup group, const std::vector<FootprintItem>& items, bool unchecked,
                               bool inTrash) {
    if (inTrash)
        return TagKind::inTrash;
    if (unchecked && items.empty())
        return TagKind::unchecked;
    if (group == AppDataGroup::launchAgents)
        return TagKind::shownOnly;
    if (std::ranges::any_of(items, &FootprintItem::isShared))
        return TagKind::shared;
    // One weaker item lowers the whole group: high, high and medium together read as medium.
    if (std::ranges::any_of(items,
                            [](const FootprintItem& item) { return item.confidence != Confidence::high; }))
        return TagKind::medium;
    if (!items.empty())
        return TagKind::high;
    return std::nullopt;
}

TagAppearance appearance(TagKind kind) {
    switch (kind) {
    case TagKind::high:
        return {"checkmark", Texts::text("High"), "neutral:11",
                Texts::text("Named after the app's bundle identifier or an app group in its signature.")};
    case TagKind::medium:
        return {"exclamationmark", Texts::text("Medium"), "warning:11",
                Texts::text("Matches the app's name only; another app may have made it.")};
    case TagKind::shared:
        return {"link", Texts::text("Shared"), "accent:11", Texts::text("More than one app uses it.")};
    case TagKind::unchecked:
        return {"lock.fill", Texts::text("Could not be checked"), "neutral:11",
                Texts::text("The folder could not be read, so the total may be higher.")};
    case TagKind::shownOnly:
        return {"lock.fill", Texts::text("Shown only"), "neutral:11",
                Texts::text("Background jobs: listed so you know, removed by hand.")};
    case TagKind::inTrash:
        return {"trash", Texts::text("In the Trash"), "neutral:11",
                Texts::text("Moved to the Trash; it can be put back from Recovery.")};
    }
    // The switch has no default, so the compiler can warn about a kind without a case; this line
    // serves values outside the enum.
    return {};
}

ColorName groupColor(AppDataGroup group) {
    switch (group) {
    case AppDataGroup::bundle:
        return "category:applications";
    case AppDataGroup::containers:
    case AppDataGroup::applicationSupport:
        return "category:appData";
    case AppDataGroup::groupContainers:
        return "category:appData@0.6";
    case AppDataGroup::caches:
        return "category:system";
    case AppDataGroup::logs:
        return "category:system@0.6";
    default:
        return "neutral:9";
    }
}

QString groupTitle(AppDataGroup group) {
    // The std::string supplies the terminating null that c_str() promises and lives until the call
    // has returned.
    return Texts::text(std::string(appDataGroupTitle(group)).c_str());
}

std::vector<double> barWidths(const std::vector<std::int64_t>& bytes, double width) {
    std::int64_t total = 0;
    for (const std::int64_t b : bytes)
        total += b;
    // Zero bytes in all would divide by zero, so the divisor is at least 1.
    const double divisor = total < 2 ? 1.0 : double(total);
    // An empty list is caught first, as size() - 1 would wrap around. Two segments of 300 and 100
    // bytes in 203 pt share 200 pt and come out as 150 and 50.
    const double available = bytes.empty() ? width : std::max(0.0, width - 3.0 * double(bytes.size() - 1));
    std::vector<double> widths;
    widths.reserve(bytes.size());
    for (const std::int64_t b : bytes)
        widths.push_back(std::max(available * double(b) / divisor, 4.0));
    return widths;
}

// mayMove is read for an AppImage alone; the other kinds return their text whatever it is, so a
// text by itself does not prove that the file stays.
QString keptReason(AppSourceKind kind, bool mayMove) {
    switch (kind) {
    case AppSourceKind::appImage:
        return mayMove ? QString() : Texts::text("Needs your password: drag it to the Trash in Finder");
    case AppSourceKind::flatpakUser:
        return Texts::text("Installed by Flatpak: remove it in the software manager");
    case AppSourceKind::flatpakSystem:
        return Texts::text(
            "Installed for all users: remove it in the software manager (needs an administrator)");
    case AppSourceKind::snap:
        return Texts::text("Installed by snapd: remove it with `snap remove` (needs an administrator); snapd "
                           "keeps a snapshot of its data for 31 days");
    case AppSourceKind::package:
        return Texts::text("Installed by the system's package manager: remove it there");
    case AppSourceKind::basePackage:
        return Texts::text("Part of the system: it cannot be uninstalled here");
    case AppSourceKind::manual:
        return Texts::text("Installed by hand: KELVARIN cannot tell which files are its own");
    }
    return {};
}

std::pair<QString, QString> remainDisplay(RemainReason reason, AppDataGroup group, AppSourceKind kind) {
    switch (reason) {
    case RemainReason::notSelected:
        return {"chevron.right", Texts::text("Not selected")};
    case RemainReason::shared:
        return {"link", Texts::text("Shared with another app")};
    case RemainReason::shownOnly:
        // Passing false makes an AppImage give its reason too; with true its text would be empty.
        if (group == AppDataGroup::bundle)
            return {"lock.fill", keptReason(kind, false)};
        return {"lock.fill", Texts::text("Shown only: remove it by hand")};
    case RemainReason::notChecked:
        return {"exclamationmark", Texts::text("Could not be checked")};
    case RemainReason::needsPassword:
        return {"lock.fill", Texts::text("Needs your password: drag it to the Trash in Finder")};
    case RemainReason::ignored:
        return {"eye.slash", Texts::text("In a folder you ignore")};
    case RemainReason::keptWithApp:
        return {"lock.fill", Texts::text("Kept with the app, which stays")};
    }
    return {};
}

UninstallStep step(const InstalledApp& app, bool hasFootprint) {
    // Asked first, since a system app stays one with or without a footprint.
    if (app.source == InstalledApp::Source::system)
        return UninstallStep::system;
    if (!hasFootprint)
        return UninstallStep::scanFirst;
    return UninstallStep::uninstall;
}

QString uninstallHelp(AppSourceKind kind) {
    // Flatpak's removal cannot be put back: the app is installed again from its source.
    if (kind == AppSourceKind::flatpakUser)
        return Texts::text(
            "Send the app and its data to Review. Its data moves to the Trash; the app is removed "
            "by Flatpak and can be installed again from its source.");
    return Texts::text(
        "Send the app and its data to Review. Everything moves to the Trash and can be put back.");
}

std::vector<Segment> previewSegments(const AppFootprint& footprint,
                                     const std::function<bool(const std::string&)>& mayMove) {
    // What goes on the left and what stays on the right, as the caption under the bar reads: a
    // group's two parts side by side would draw a large staying part on the going side.
    std::vector<Segment> going;
    std::vector<Segment> staying;
    // Settled over the whole footprint, because each split() below is given one group's items and
    // could not see an AppImage in another group.
    const bool appImageStays = UninstallPlan::appImageStays(footprint.items, mayMove);
    for (const AppFootprint::GroupRow& row : footprint.groups()) {
        if (row.items.empty())
            continue;
        const auto [goes, stays] = UninstallPlan::split(row.items, mayMove, appImageStays);
        const ColorName color = groupColor(row.group);
        if (goes > 0)
            going.push_back({color, goes});
        if (stays > 0)
            staying.push_back(
                {color.contains(u'@') ? color.section(u'@', 0, 0) + "@0.25" : color + "@0.25", stays});
    }
    going.insert(going.end(), staying.begin(), staying.end());
    return going;
}

double ringFraction(const UninstallOutcome& outcome) {
    // The share of the whole footprint that is in the Trash: what its tool removed counts in the
    // whole but never as in the Trash.
    const std::int64_t whole =
        std::max<std::int64_t>(outcome.movedBytes + outcome.removedBytes + outcome.remainingBytes(), 1);
    // 60 bytes moved, 20 removed and 20 remaining give 0.6. The whole is at least 1, so an outcome
    // without bytes gives 0.
    return double(outcome.movedBytes) / double(whole);
}

std::string ownFile(const InstalledApp& app) {
    // The catalog sizes such an app by its program only when it could measure it.
    if (app.kind == AppSourceKind::manual && app.program && app.bundleBytes)
        return *app.program;
    return app.path;
}

// An item must be in the bundle group and carry the app's own path to be renamed; one with another
// path keeps it.
std::string shownPath(const InstalledApp& app, const FootprintItem& item) {
    return item.group == AppDataGroup::bundle && item.path == app.path ? ownFile(app) : item.path;
}

QString detail(const InstalledApp& app, AppDataGroup group, const std::vector<FootprintItem>& items) {
    if (group == AppDataGroup::bundle) {
        if (items.empty())
            return {};
        return QString::fromStdString(std::string(nameOf(shownPath(app, items.front()))));
    }
    return Texts::counted("%lld items", qint64(items.size()));
}

} // namespace kelvarin::AppVisuals
