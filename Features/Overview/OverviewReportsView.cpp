/*
 * Turns the shown reclaim and System Data reports into maps for the view, and answers its choices
 * of pins, groups, parts and places by following a link, focusing a district or revealing a path.
 * Everything is read through `shownReclaim` and `shownSystemData`, so the maps obey the same
 * conditions as the lenses. `systemDataCard_` stores only the kind of the open part; the part is
 * looked up again on each use, so one that has left the report gives a closed card and no action.
 */
#include "Features/Overview/OverviewModel.h"

#include "Features/Overview/ReportTexts.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"
#include "Rules/DeveloperCatalog.h"

#include <algorithm>

namespace kelvarin {

namespace {

using DataKind =
    SystemDataReport::Kind; // a name of its own: the unity build joins this file with the place list's

// The card lists at most this many places; the rest are only counted in its "more" text.
constexpr int cardPlaceRows = 4;

// Parts of these kinds appear as chips in addition to their row in the full list.
bool isChipKind(DataKind kind) {
    return kind == DataKind::swap || kind == DataKind::snapshots || kind == DataKind::notIdentified;
}

// The fields that chips, part rows and the open card have in common; callers add the rest to their
// own copy.
QVariantMap partValues(const SystemDataReport::Part& part) {
    return {{"kind", nameText(part.kind)},
            {"title", ReportTexts::kindTitle(part.kind)},
            {"symbol", ReportTexts::kindSymbol(part.kind)},
            {"value", ReportTexts::valueText(part)},
            {"summary", ReportTexts::summary(part)}};
}

} // namespace

// Lists groups in report order, which `openReclaimGroup` relies on when it gets an index back.
QVariantMap OverviewModel::reclaimView() const {
    const ReclaimReport shown = shownReclaim();
    QVariantList groups;
    for (const ReclaimReport::Group& group : shown.groups) {
        const auto item = DeveloperCatalog::item(group.rule->id);
        // A made-up title is shown as it stands; any other goes through the text lookup. A rule
        // without a category gives an empty string.
        groups.append(
            QVariantMap{{"id", QString::fromStdString(group.rule->id)},
                        {"title", item.isTitleMadeUp ? QString::fromStdString(item.title)
                                                     : Texts::text(item.title.c_str())},
                        {"symbol", QString::fromStdString(item.symbol)},
                        {"count", ReportTexts::entryCount(group)},
                        {"tier", nameText(group.tier())},
                        {"tierTitle", ReportTexts::tierTitle(group.tier())},
                        {"size", SizeTexts::formatBytes(group.bytes())},
                        {"summary", ReportTexts::groupSummary(group)},
                        {"impact", Texts::text(group.rule->impact.c_str())},
                        {"category", group.rule->category ? nameText(*group.rule->category) : QString()}});
    }
    return {{"hasGroups", shown.hasGroups()},
            {"header", Texts::filled("Reclaimable %@", ReportTexts::reclaimValue(shown))},
            {"isShown", lens_ == OverviewLens::reclaim},
            {"value", ReportTexts::reclaimValue(shown)},
            {"groups", groups}};
}

QVariantMap OverviewModel::systemDataView() const {
    // A reference, not a copy: it is read within this call and must not be kept, because a new
    // report overwrites the stored one.
    const SystemDataReport& shown = shownSystemData();
    QVariantList chips, parts;
    for (const SystemDataReport::Part& part : shown.parts) {
        QVariantMap row = partValues(part);
        row["explanation"] = ReportTexts::explanation(part);
        row["needsPermission"] = part.needsPermission;
        parts.append(row);
        // Built afresh instead of reusing `row`, so a chip carries neither the explanation nor the
        // permission flag.
        if (isChipKind(part.kind))
            chips.append(partValues(part));
    }
    return {{"hasParts", shown.hasParts()},
            {"isShown", lens_ == OverviewLens::systemData},
            {"escapes", !systemDataCard_.has_value()},
            {"value", ReportTexts::totalText(shown)},
            {"header", Texts::filled("System Data %@", ReportTexts::totalText(shown))},
            {"parts", parts},
            {"chips", chips}};
}

QVariantMap OverviewModel::systemDataCardView() const {
    // The card is open only while a kind is chosen, the System Data lens is on and the shown
    // report still has that part.
    const SystemDataReport::Part* part = systemDataCard_ && lens_ == OverviewLens::systemData
                                             ? shownSystemData().part(*systemDataCard_)
                                             : nullptr;
    if (!part)
        return {{"isOpen", false}};
    QVariantMap card = partValues(*part);
    card["isOpen"] = true;
    card["explanation"] = ReportTexts::explanation(*part);
    // Count and bytes are optional. An unknown size gives an empty text and `hasBytes` false,
    // which keeps it apart from a measured size of zero.
    card["countText"] = part->count ? ReportTexts::snapshotCountText(*part->count) : QString();
    card["bytesText"] = part->bytes ? SizeTexts::formatBytes(*part->bytes) : QString();
    card["hasBytes"] = part->bytes.has_value();
    card["needsPermission"] = part->needsPermission;
    // Set whether or not permission is needed: a part with a size was read at least partly, one
    // without could not be read. `needsPermission` travels separately.
    card["notice"] = part->bytes ? Texts::text("Some folders could not be read")
                                 : Texts::text("This part could not be read");
    // A part without a rule counts as having no action, so it gets no link and its places open in
    // Explorer.
    const auto action = part->rule ? part->rule->action : SystemDataRule::Action::none;
    const bool reveals = action == SystemDataRule::Action::finder;
    const QString opensIn = reveals ? Texts::text("Show in Finder") : Texts::text("Show in Explorer");
    QVariantList places;
    // Shares are measured against the first place: 800, 400 and 200 bytes give 1.0, 0.5 and 0.25.
    // They stay at or below 1 as long as no later place is larger than the first. The floor of 1.0
    // prevents a division by zero when the first place has no bytes.
    const double first = part->places.empty() ? 1.0 : std::max<double>(1.0, part->places.front().bytes);
    for (std::size_t i = 0; i < part->places.size() && i < cardPlaceRows; ++i) {
        const auto& place = part->places[i];
        const QString shown = ReportTexts::shownPath(place.path, home_);
        // Both arguments are filled in by one arg() call, so a "%1" inside a path is not replaced
        // in turn.
        places.append(QVariantMap{{"path", shown},
                                  {"size", SizeTexts::formatBytes(place.bytes)},
                                  {"share", static_cast<double>(place.bytes) / first},
                                  {"opensIn", opensIn},
                                  {"help", Texts::text("%1: %2").arg(opensIn, shown)}});
    }
    card["places"] = places;
    // The size is made signed before subtracting, since an unsigned one would wrap below zero. Six
    // places give 2 and a text; three give -1 and an empty string.
    const auto more = static_cast<qint64>(part->places.size()) - cardPlaceRows;
    card["more"] = more >= 1 ? Texts::counted("%lld more places", more) : QString();
    card["link"] = action == SystemDataRule::Action::applications
                       ? Texts::text("See it app by app in Applications")
                   : action == SystemDataRule::Action::developer ? Texts::text("See the tools in Developer")
                                                                 : QString();
    return card;
}

// Looks for the node among the shown groups' labelled places first and follows that group's link.
// Failing that, it tries the scene's own mark labels and focuses the district. A node found in
// neither does nothing.
void OverviewModel::openReclaimPin(qint64 node) {
    // A negative number would wrap to a large id in the unsigned cast below.
    if (node < 0)
        return;
    const NodeID id{static_cast<std::uint32_t>(node)};
    // The range binds to a member of the returned report, which keeps that temporary alive for the
    // whole loop.
    for (const auto& group : shownReclaim().groups)
        for (const auto& place : group.labelPlaces())
            if (place.first == id) {
                followLink(OverviewLinks::destination(*group.rule), Texts::text("Reclaimable").toStdString());
                return;
            }
    for (const CityMarkLabel& label : scene_->markLabels())
        if (label.node == id) {
            scene_->focusDistrict(static_cast<int>(label.district));
            return;
        }
}

void OverviewModel::openReclaimGroup(int index) {
    const ReclaimReport shown = shownReclaim();
    // The report may have shrunk since the view drew it, so the index is checked against the
    // present groups.
    if (index >= 0 && index < std::ssize(shown.groups))
        followLink(OverviewLinks::destination(*shown.groups[static_cast<std::size_t>(index)].rule),
                   Texts::text("Reclaimable").toStdString());
}

void OverviewModel::selectSystemDataPart(const QString& kind) {
    // A name that matches no kind is ignored and leaves the open card as it is.
    if (const auto parsed = parse<DataKind>(kind.toStdString()))
        setSystemDataCard(*parsed);
}

// The index counts places in the order the card lists them. A missing part or an index out of
// range does nothing.
void OverviewModel::openSystemDataPlace(int index) {
    const SystemDataReport::Part* part = systemDataCard_ ? shownSystemData().part(*systemDataCard_) : nullptr;
    if (!part || index < 0 || index >= std::ssize(part->places))
        return;
    const std::string& path = part->places[static_cast<std::size_t>(index)].path;
    // Must use the same test as `systemDataCardView`, whose "Show in Finder" or "Show in Explorer"
    // label announces what happens here.
    if (part->rule && part->rule->action == SystemDataRule::Action::finder)
        deps_.reveal({path});
    else
        followLink(ExplorerDestination{path}, Texts::text("System Data").toStdString());
}

// Acts on the same two actions for which the card has a link text; for others both the text and
// this call are empty.
void OverviewModel::followSystemDataLink() {
    const SystemDataReport::Part* part = systemDataCard_ ? shownSystemData().part(*systemDataCard_) : nullptr;
    if (!part || !part->rule)
        return;
    if (part->rule->action == SystemDataRule::Action::applications)
        followLink(ApplicationsDestination{}, Texts::text("System Data").toStdString());
    else if (part->rule->action == SystemDataRule::Action::developer)
        followLink(DeveloperDestination{"docker", std::nullopt}, Texts::text("System Data").toStdString());
}

} // namespace kelvarin
