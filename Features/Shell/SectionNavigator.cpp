/*
 * Moves the window between sections and tracks whether the user is still where an Overview link
 * led. Following a link prepares the destination model, switches the section and starts a trip
 * without a baseline; a check then records the destination's fingerprint, and a check that finds a
 * different one ends the trip. The setters ignore an equal value, otherwise they store it, signal
 * it and refresh the derived state it affects. The back chip and the fingerprint are derived
 * values that signal only when they differ from the last one told.
 */
#include "Features/Shell/SectionNavigator.h"
#include "Features/Resources/Texts.h"

#include "Features/Resources/UserDefaults.h"

namespace kelvarin {
namespace {

// The size is passed along because a string_view need not end in a NUL.
QString navigatorText(std::string_view value) {
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

std::optional<std::string> optionalText(const QString& value) {
    if (value.isEmpty())
        return std::nullopt;
    return value.toStdString();
}

// The visitor has one overload per destination type. Overview is not among the results, so going
// back to it leaves the section of any trip started by `follow`.
SidebarSection destinationSection(const OverviewDestination& destination) {
    struct Visitor {
        SidebarSection operator()(const ExplorerDestination&) const { return SidebarSection::explorer; }
        SidebarSection operator()(const ApplicationsDestination&) const {
            return SidebarSection::applications;
        }
        SidebarSection operator()(const DeveloperDestination&) const { return SidebarSection::developer; }
        SidebarSection operator()(const CleanupDestination&) const { return SidebarSection::cleanup; }
    };
    return std::visit(Visitor{}, destination);
}

// Empty parts keep their place: "", "all" and "" give "|all|". The views may point at temporaries
// of the caller's expression, so the text is copied out before returning.
std::string joined(std::initializer_list<std::string_view> parts) {
    std::string out;
    bool first = true;
    for (const std::string_view part : parts) {
        if (!first)
            out += '|';
        first = false;
        out += part;
    }
    return out;
}

} // namespace

SectionNavigator::SectionNavigator(ExplorerTripModel* explorer, ApplicationsTripModel* applications,
                                   DeveloperTripModel* developer, QSettings& defaults, QObject* parent)
    : QObject(parent), explorer_(explorer), applications_(applications), developer_(developer),
      defaults_(defaults) {
    // A missing or unknown section name falls back to the Overview. The members are set directly,
    // since the setters would write the defaults.
    const auto stored = UserDefaults::string(defaults_, selectedSectionKey);
    selection_ = stored ? parse<SidebarSection>(stored->toStdString()).value_or(SidebarSection::overview)
                        : SidebarSection::overview;
    const auto page = UserDefaults::string(defaults_, cleanupPageKey);
    cleanupPage_ = page == QStringLiteral("trash") ? CleanupPage::trash : CleanupPage::system;
}

void SectionNavigator::setSelection(SidebarSection section) {
    if (section == selection_)
        return;
    // Rows live in one constant table, so comparing addresses tells whether the row in force
    // changed. The row depends on the section and the page, so it is taken before the store.
    const SectionRow* before = &row();
    selection_ = section;
    Q_EMIT selectionChanged();
    if (&row() != before)
        Q_EMIT sectionRowChanged();
    defaults_.setValue(selectedSectionKey, navigatorText(name(section)));
    // Writes the choice out now rather than at a later turn of the event loop.
    defaults_.sync();
    if (trip_ && trip_->section != section)
        setTrip(std::nullopt);
    // Needed even when no trip ended: selecting the section of a waiting trip makes the chip
    // appear.
    updateBackChip();
    refreshFingerprint();
}

void SectionNavigator::setTrip(std::optional<Trip> trip) {
    if (trip == trip_)
        return;
    trip_ = std::move(trip);
    Q_EMIT tripChanged();
    updateBackChip();
    refreshFingerprint();
}

void SectionNavigator::setCleanupPage(CleanupPage page) {
    if (page == cleanupPage_)
        return;
    // Outside the Cleanup section both pages resolve to the same row, so only cleanupPageChanged
    // is told. Inside it, system to trash switches rows and the row signal follows.
    const SectionRow* before = &row();
    cleanupPage_ = page;
    Q_EMIT cleanupPageChanged();
    if (&row() != before)
        Q_EMIT sectionRowChanged();
    defaults_.setValue(cleanupPageKey, navigatorText(name(page)));
    defaults_.sync();
    refreshFingerprint();
}

// A group still set here keeps the Cleanup baseline unsettled; setting none lets the next check
// record it.
void SectionNavigator::setCleanupArrival(std::optional<std::string> group) {
    if (group == cleanupArrival_)
        return;
    cleanupArrival_ = std::move(group);
    Q_EMIT cleanupArrivalChanged();
    refreshFingerprint();
}

// A null model is skipped, yet `follow` still selects the section and starts the trip, which then
// has no baseline to compare.
void SectionNavigator::prepare(const OverviewDestination& destination) {
    if (const auto* to = std::get_if<ExplorerDestination>(&destination)) {
        if (!explorer_)
            return;
        // Following a link never starts a scan.
        explorer_->choose(explorer_->scopeForReveal(to->path), false);
        // The scope is chosen first, then the path is left pending and applied. While it stays
        // pending, the Explorer has no baseline.
        explorer_->setPendingReveal(to->path);
        explorer_->applyPendingReveal();
    } else if (const auto* to = std::get_if<ApplicationsDestination>(&destination)) {
        if (applications_ && to->path)
            applications_->setSelection(to->path);
    } else if (const auto* to = std::get_if<DeveloperDestination>(&destination)) {
        if (!developer_)
            return;
        // Every filter is reset, so one left from an earlier visit does not carry over to the
        // link's target. Without a tool the current selection stays.
        developer_->setFilter(to->filter.value_or(DeveloperFilter::all));
        developer_->setAge(DeveloperAge::any);
        developer_->setProject(std::nullopt);
        developer_->setUsage(DeveloperUsage::all);
        if (to->tool) {
            developer_->setSelection(to->tool);
            developer_->setArrival(to->tool);
        }
    } else if (const auto* to = std::get_if<CleanupDestination>(&destination)) {
        setCleanupPage(CleanupPage::system);
        setCleanupArrival(to->group);
    }
}

void SectionNavigator::follow(const OverviewLink& link) {
    prepare(link.destination);
    const SidebarSection section = destinationSection(link.destination);
    setSelection(section);
    // The trip starts after the preparation and with no baseline, so the changes made by the link
    // itself do not count as the user moving on. This also replaces an earlier trip to the same
    // section, which setSelection leaves alone.
    setTrip(Trip{.origin = link.origin, .section = section, .baseline = std::nullopt});
    checkTrip();
}

void SectionNavigator::checkTrip() {
    if (!trip_ || trip_->section != selection_)
        return;
    // For a Cleanup link with a group, the first check finds none. Once the arrival is cleared, a
    // check records "system"; after a switch to the Trash page, the next check reads "trash" and
    // ends the trip.
    const auto now = tripBaseline(trip_->section);
    if (!now)
        return;
    if (!trip_->baseline)
        setTrip(Trip{.origin = trip_->origin, .section = trip_->section, .baseline = now});
    else if (*trip_->baseline != *now)
        setTrip(std::nullopt);
}

std::optional<std::string> SectionNavigator::tripBaseline(SidebarSection section) const {
    switch (section) {
    case SidebarSection::explorer:
        if (!explorer_ || explorer_->pendingReveal())
            return std::nullopt;
        // Any of these values changing counts as moving on, including the number of checked items.
        return joined({explorer_->scope(), explorer_->focus(), explorer_->searchText(), explorer_->filter(),
                       explorer_->order(), std::to_string(explorer_->checkedCount())});
    case SidebarSection::applications:
        if (!applications_)
            return std::nullopt;
        return joined({applications_->selection().value_or(""), name(applications_->filter()),
                       applications_->search()});
    case SidebarSection::cleanup:
        if (cleanupArrival_)
            return std::nullopt;
        return std::string(name(cleanupPage_));
    case SidebarSection::developer:
        if (!developer_)
            return std::nullopt;
        return joined({developer_->selection().value_or(""), name(developer_->filter()),
                       name(developer_->age()), developer_->project().value_or(""),
                       name(developer_->usage())});
    case SidebarSection::overview:
    case SidebarSection::leftovers:
    case SidebarSection::largeFiles:
    case SidebarSection::duplicates:
    case SidebarSection::recovery:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> SectionNavigator::tripFingerprint() const {
    if (!trip_)
        return std::nullopt;
    // Reads the trip's own section, which may differ from the selected one.
    return tripBaseline(trip_->section);
}

void SectionNavigator::refreshFingerprint() {
    auto now = tripFingerprint();
    if (now == lastFingerprint_)
        return;
    // Stored before the signal, so a slot that calls back in with nothing changed returns early
    // instead of signalling again.
    lastFingerprint_ = std::move(now);
    Q_EMIT tripFingerprintChanged();
}

// The chip depends on both the trip and the selection, so both setters call this; the stored copy
// keeps the second call of a change silent.
void SectionNavigator::updateBackChip() {
    if (showsBackChip() == showsBackChip_)
        return;
    showsBackChip_ = showsBackChip();
    Q_EMIT backChipChanged();
}

QString SectionNavigator::selectionText() const {
    return navigatorText(name(selection_));
}

// An unknown name leaves the selection as it is.
void SectionNavigator::selectText(const QString& section) {
    if (const auto parsed = parse<SidebarSection>(section.toStdString()))
        setSelection(*parsed);
}

QStringList SectionNavigator::sectionTexts() const {
    QStringList out;
    for (const auto& row : enumNames<SidebarSection>)
        out << navigatorText(row.text);
    return out;
}

QString SectionNavigator::cleanupPageText() const {
    return navigatorText(name(cleanupPage_));
}

void SectionNavigator::setCleanupPageText(const QString& page) {
    if (const auto parsed = parse<CleanupPage>(page.toStdString()))
        setCleanupPage(*parsed);
}

QString SectionNavigator::screen() const {
    return QString::fromStdString(screenUrl(row()));
}

QString SectionNavigator::disk() const {
    const SectionDisk disk = row().disk;
    return disk == SectionDisk::none ? QString() : navigatorText(name(disk));
}

QString SectionNavigator::cleanupArrivalText() const {
    return cleanupArrival_ ? QString::fromStdString(*cleanupArrival_) : QString();
}

void SectionNavigator::setCleanupArrivalText(const QString& group) {
    setCleanupArrival(optionalText(group));
}

QString SectionNavigator::tripOrigin() const {
    return trip_ ? QString::fromStdString(trip_->origin) : QString();
}

QString SectionNavigator::tripSection() const {
    return trip_ ? navigatorText(name(trip_->section)) : QString();
}

QString SectionNavigator::title(const QString& section) const {
    const auto parsed = parse<SidebarSection>(section.toStdString());
    // The qualified name reaches the free function that this member hides. Its views come from
    // string literals in the section table, so data() ends in a NUL.
    return parsed ? Texts::text(kelvarin::title(*parsed).data()) : QString();
}

void SectionNavigator::back() {
    setSelection(SidebarSection::overview);
}

void SectionNavigator::openRecovery() {
    setSelection(SidebarSection::recovery);
}

void SectionNavigator::openTrash() {
    // From another section this order changes the row once, straight to the Trash row; the reverse
    // could pass through the system page's row.
    setCleanupPage(CleanupPage::trash);
    setSelection(SidebarSection::cleanup);
}

// An unknown or empty filter name parses to none, which the preparation turns into the `all`
// filter.
void SectionNavigator::followDeveloper(const QString& tool, const QString& filter, const QString& origin) {
    follow({.destination =
                DeveloperDestination{optionalText(tool), parse<DeveloperFilter>(filter.toStdString())},
            .origin = origin.toStdString()});
}

void SectionNavigator::followCleanup(const QString& group, const QString& origin) {
    follow({.destination = CleanupDestination{optionalText(group)}, .origin = origin.toStdString()});
}

} // namespace kelvarin
