/*
 * Turns developer tool reports into rows and properties for the views: one presenter fills the
 * tool list and the absent tools, the other the card of a single tool. New inputs are stored
 * first, then refresh() rebuilds the rows whole from the stored state. Icons take a separate path:
 * the identifiers of what is shown are collected, looked up in a task and handed to a callback as
 * the set of applications found, the form both presenters take in setApplications(). Until a set
 * arrives the icon sources are empty.
 */
#include "Features/ToolCards/DeveloperPresenters.h"

#include "Features/HUD/FileIconProvider.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"
#include "Features/ToolCards/DeveloperTexts.h"
#include "Features/ToolCards/DeveloperToolPresence.h"
#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "Rules/DeveloperCatalog.h"

#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

namespace kelvarin {

namespace {

// The length is passed along, so a zero byte does not end the text early; invalid UTF-8 comes out
// as replacement characters.
QString qtext(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString toolIcon(const std::string& ecosystem, const DeveloperApplications& applications) {
    return developerApplicationIcon(DeveloperToolPresence::identifiers(ecosystem), applications);
}

} // namespace

// The order of `identifiers` is the preference: for {b, a} with both found, b's icon is used,
// although the set itself is sorted.
QString developerApplicationIcon(const std::vector<std::string>& identifiers,
                                 const DeveloperApplications& applications) {
    for (const std::string& identifier : identifiers)
        if (applications.contains(identifier))
            return FileIconProvider::applicationSource(identifier);
    return {};
}

DeveloperToolPresence developerToolPresence() {
    DeveloperToolPresence presence{FileSystemEnvironment::homeFolder()};
    // encodeName gives each path in the encoding that file system calls take, which a plain text
    // conversion need not match.
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        presence.entryFolders.push_back(QFile::encodeName(folder).toStdString());
    return presence;
}

DeveloperApplicationLookup developerApplicationLookup() {
    // The presence is built once, here, and the lambda owns its copy, so it can run on another
    // thread after this function has returned. The application folders are not listed again per
    // call.
    return [presence = developerToolPresence()](const std::vector<std::string>& identifiers) {
        return presence.applications(identifiers);
    };
}

// tasks_ is the last member and so the first destroyed, ahead of the members its answers read.
DeveloperApplicationIcons::DeveloperApplicationIcons(QObject& owner, DeveloperApplicationLookup lookup,
                                                     Found found)
    : lookup_(std::move(lookup)), found_(std::move(found)), tasks_(owner) {}

// Keeps the first appearance of each identifier and drops repeats: a, b, a gives a, b. The order
// is stable for the same input, which show() relies on when it compares whole lists. Each item
// must have its rule set.
std::vector<std::string> DeveloperApplicationIcons::identifiers(const std::vector<DeveloperTool>& tools,
                                                                const std::vector<std::string>& absent) {
    std::vector<std::string> identifiers;
    const auto add = [&](const std::string& identifier) {
        if (std::ranges::find(identifiers, identifier) == identifiers.end())
            identifiers.push_back(identifier);
    };
    for (const DeveloperTool& tool : tools) {
        for (const std::string& identifier : DeveloperToolPresence::identifiers(tool.ecosystem))
            add(identifier);
        for (const DeveloperItem& item : tool.items)
            if (const auto bundleID = DeveloperCatalog::item(item.rule->id).bundleID)
                add(*bundleID);
    }
    for (const std::string& ecosystem : absent)
        for (const std::string& identifier : DeveloperToolPresence::identifiers(ecosystem))
            add(identifier);
    return identifiers;
}

void DeveloperApplicationIcons::show(const std::vector<DeveloperTool>& tools,
                                     const std::vector<std::string>& absent) {
    if (!lookup_)
        return;
    std::vector<std::string> shown = identifiers(tools, absent);
    if (shown.empty() || asked_ == shown)
        return;
    // Stored before the launch, so a call with the same identifiers returns early while the task
    // still runs, and also after it has answered.
    asked_ = shown;
    // The work gets copies of the lookup and the list and touches no member, since it runs off the
    // main thread. The answer compares its own list with the latest: if {a} was asked and then {a,
    // b}, the answer for {a} is dropped.
    tasks_.launch(
        "Developer.applications", [ask = lookup_, shown](std::stop_token) { return ask(shown); },
        [this, shown](MainThreadTasks::Task, DeveloperApplications found) {
            if (asked_ == shown)
                found_(std::move(found));
        });
}

DeveloperToolListPresenter::DeveloperToolListPresenter(QObject* parent)
    : QObject(parent), rows_(RowListModel::of<DeveloperToolRole>(this)),
      absentRows_(RowListModel::of<DeveloperAbsentRole>(this)) {}

// All three inputs must match to skip the work; a new selection alone rebuilds the rows, because
// each row carries its own selected flag.
void DeveloperToolListPresenter::setInputs(SharedList<DeveloperTool> tools,
                                           const std::vector<std::string>& absent,
                                           const std::optional<std::string>& selected) {
    if (tools.sharesWith(tools_) && absent == absent_ && selected == selected_)
        return;
    tools_ = std::move(tools);
    absent_ = absent;
    selected_ = selected;
    refresh();
}

// Two std::function values cannot be compared, so every call rebuilds the rows.
void DeveloperToolListPresenter::setIsInstalled(IsInstalled isInstalled) {
    isInstalled_ = std::move(isInstalled);
    refresh();
}

void DeveloperToolListPresenter::holdArrival() {
    // Read before the timer is replaced: a restart during a hold leaves holdsArrival() true, so no
    // change is signalled. Started at 0 s and again at 0.5 s, the hold ends at 1.7 s.
    const bool was = holdsArrival();
    arrivalTimer_ = InterfaceClock::current().after(arrivalHold, [this] {
        arrivalTimer_.reset();
        Q_EMIT arrivalHoldChanged();
        Q_EMIT arrivalHeld();
    });
    if (!was)
        Q_EMIT arrivalHoldChanged();
}

void DeveloperToolListPresenter::stopArrivalHold() {
    if (!arrivalTimer_)
        return;
    // Reset before the signal, so listeners already read holdsArrival() as false. arrivalHeld is
    // not sent, as the hold did not run out.
    arrivalTimer_.reset();
    Q_EMIT arrivalHoldChanged();
}

void DeveloperToolListPresenter::setApplications(DeveloperApplications applications) {
    if (applications == applications_)
        return;
    applications_ = std::move(applications);
    refresh();
}

void DeveloperToolListPresenter::refresh() {
    // A pass of its own, because every row carries the same maximum for its bar: tools of 300 and
    // 100 bytes both get 300.
    std::int64_t largest = 0;
    for (const DeveloperTool& tool : tools_)
        largest = std::max(largest, tool.bytes());
    std::vector<RowListModel::Row> rows;
    rows.reserve(tools_.size());
    for (const DeveloperTool& tool : tools_) {
        const std::int64_t bytes = tool.bytes();
        // A tool is locked only if nothing was measured and some item was unreadable. With 5 bytes
        // found beside an unreadable item it shows its size instead.
        const bool locked = bytes == 0 && std::ranges::any_of(tool.items, [](const DeveloperItem& item) {
                                return item.isUnreadable;
                            });
        // The ecosystem serves as the row's id and again as its first value. The values stand in
        // the order of DeveloperToolRole, so a change there must be matched here. Without a
        // selection the last value is false for every row.
        rows.push_back(
            {qtext(tool.ecosystem),
             {qtext(tool.ecosystem), DeveloperLook::toolName(tool.ecosystem),
              qtext(DeveloperCatalog::tool(tool.ecosystem).symbol), toolIcon(tool.ecosystem, applications_),
              DeveloperLook::toolTint(tool.ecosystem, tool.category()),
              locked ? QString() : SizeTexts::formatBytes(bytes), locked, double(bytes), double(largest),
              selected_ == tool.ecosystem}});
    }
    rows_->setRows(std::move(rows));
    std::vector<RowListModel::Row> absentRows;
    for (const std::string& ecosystem : absent_) {
        const DeveloperCatalog::Tool tool = DeveloperCatalog::tool(ecosystem);
        // A tool without applications is installed by definition: it left nothing here.
        const bool installed = tool.bundleIDs.empty() || (isInstalled_ && isInstalled_(ecosystem));
        absentRows.push_back(
            {qtext(ecosystem),
             {qtext(ecosystem), DeveloperLook::toolName(ecosystem), qtext(tool.symbol),
              toolIcon(ecosystem, applications_), Texts::text(installed ? "Not found" : "Not installed")}});
    }
    absentRows_->setRows(std::move(absentRows));
}

DeveloperCardPresenter::DeveloperCardPresenter(Inputs inputs, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), items_(RowListModel::of<DeveloperItemRole>(this)) {}

void DeveloperCardPresenter::setTool(std::optional<DeveloperTool> tool) {
    // Returns when both are none or both hold equal tools. This compares contents, while the
    // shared overload compares pointers.
    if (tool ? tool_ && *tool == *tool_ : !tool_)
        return;
    setTool(tool ? std::make_shared<const DeveloperTool>(std::move(*tool)) : nullptr);
}

// A changed tool has to come as a new object, since the same pointer returns at once.
void DeveloperCardPresenter::setTool(std::shared_ptr<const DeveloperTool> tool) {
    if (tool == tool_)
        return;
    // Runs before tool_ is replaced, because it needs the old ecosystem. A newer report of the
    // same tool keeps the refusal; another tool or none clears it.
    if (!tool || !tool_ || tool->ecosystem != tool_->ecosystem)
        setRefusal({});
    // Replaced before toolChanged, as the property getters read tool_.
    tool_ = std::move(tool);
    Q_EMIT toolChanged();
    refresh();
}

// Without a tool the row list is set to empty.
void DeveloperCardPresenter::refresh() {
    std::vector<RowListModel::Row> rows;
    if (tool_) {
        std::int64_t largest = 0;
        for (const DeveloperItem& item : tool_->items)
            largest = std::max(largest, item.offerableBytes());
        // Read once, so all subtitles are worked out against the same moment. `now` is called
        // unchecked and must be set, as it is by default.
        const auto now = inputs_.now();
        // Docker Desktop's disk-image note is false of the other engines' rows: it moves above
        // Desktop's own.
        QString desktopNote;
        // The counterpart of sharedSpaceNote(), which returns nothing for more than one engine, so
        // the note is not shown in both places.
        if (tool_->engines().size() > 1)
            if (const auto note = tool_->sharedSpaceNote())
                desktopNote = developerText(*note);
        for (const DeveloperItem& item : tool_->items) {
            QString note;
            // The exchange empties desktopNote, so only the first Docker Desktop row gets the
            // note; a second one finds it empty.
            if (!desktopNote.isEmpty() && item.engine() == dockerDesktopEngine)
                note = std::exchange(desktopNote, {});
            const DeveloperReviewState state =
                inputs_.reviewState ? inputs_.reviewState(item)
                                    : DeveloperReviewState::of(DeveloperReviewState::Kind::none);
            const QString label = DeveloperLook::reviewLabel(item);
            // The values follow the order of DeveloperItemRole. An item is locked here when it has
            // neither an anchor nor entries, and its bar is scaled to the largest item of this
            // card.
            rows.push_back(
                {qtext(item.id()),
                 {qtext(item.id()), DeveloperLook::itemTitle(item), DeveloperLook::subtitle(item, now),
                  qtext(DeveloperCatalog::item(item.rule->id).symbol), itemIcon(item),
                  DeveloperLook::statusMap(DeveloperLook::rowStatus(item)), DeveloperLook::sizeText(item),
                  DeveloperLook::sizeToolTip(item), DeveloperLook::showsSize(item),
                  !item.anchor && item.entries.empty(), double(item.offerableBytes()),
                  DeveloperLook::barWidth(item.offerableBytes(), largest, developerItemBarTrack),
                  DeveloperLook::reviewControl(state, label), label, DeveloperLook::engineName(item, *tool_),
                  note}});
        }
    }
    items_->setRows(std::move(rows));
}

void DeveloperCardPresenter::setApplications(DeveloperApplications applications) {
    if (applications == applications_)
        return;
    applications_ = std::move(applications);
    // The tool is the same, but iconSource announces its changes through toolChanged; the rows
    // hold their own icons and need the refresh.
    Q_EMIT toolChanged();
    refresh();
}

QString DeveloperCardPresenter::iconSource() const {
    return tool_ ? toolIcon(tool_->ecosystem, applications_) : QString();
}

// An item without a bundle ID gets no icon source; the tool's icon is not used in its place.
QString DeveloperCardPresenter::itemIcon(const DeveloperItem& item) const {
    const auto bundleID = DeveloperCatalog::item(item.rule->id).bundleID;
    return bundleID ? developerApplicationIcon({*bundleID}, applications_) : QString();
}

QString DeveloperCardPresenter::ecosystem() const {
    return tool_ ? qtext(tool_->ecosystem) : QString();
}

QString DeveloperCardPresenter::name() const {
    return tool_ ? DeveloperLook::toolName(tool_->ecosystem) : QString();
}

QString DeveloperCardPresenter::summary() const {
    return tool_ ? DeveloperLook::toolSummary(tool_->ecosystem) : QString();
}

QString DeveloperCardPresenter::symbol() const {
    return tool_ ? qtext(DeveloperCatalog::tool(tool_->ecosystem).symbol) : QString();
}

QString DeveloperCardPresenter::tint() const {
    return tool_ ? DeveloperLook::toolTint(tool_->ecosystem, tool_->category()) : QString();
}

bool DeveloperCardPresenter::canReveal() const {
    return tool_ && !tool_->folders().empty();
}

QString DeveloperCardPresenter::sharedSpaceNote() const {
    if (!tool_ || tool_->engines().size() > 1)
        return {};
    const auto note = tool_->sharedSpaceNote();
    return note ? developerText(*note) : QString();
}

bool DeveloperCardPresenter::hasUnreadable() const {
    return tool_ &&
           std::ranges::any_of(tool_->items, [](const DeveloperItem& item) { return item.isUnreadable; });
}

bool DeveloperCardPresenter::needsPermission() const {
    return tool_ && tool_->needsPermission;
}

QVariantMap DeveloperCardPresenter::detail(int row) const {
    // Row numbers index tool_->items directly, which works because refresh() adds one row per item
    // in the same order. A row out of range gives an empty map.
    if (!tool_ || row < 0 || row >= int(tool_->items.size()))
        return {};
    const DeveloperItem& item = tool_->items[std::size_t(row)];
    return {{"objectLines", DeveloperLook::objectLines(item)},
            {"impact", DeveloperLook::impactText(item)},
            {"usageReason", DeveloperLook::usageReason(item)},
            // Read as the tray reads it: a rule's text is shown in this system's wording.
            {"evidence", Texts::text(item.rule->evidence.c_str())},
            {"chips", DeveloperLook::chips(item)},
            {"projects", DeveloperLook::projectLines(item, inputs_.now())}};
}

void DeveloperCardPresenter::add(int row) {
    if (!tool_ || row < 0 || row >= int(tool_->items.size()) || !inputs_.addToReview)
        return;
    // Cleared before the call, since the host may set a new refusal while it handles the add;
    // clearing afterwards would erase it.
    setRefusal({});
    inputs_.addToReview(tool_->items[std::size_t(row)]);
}

void DeveloperCardPresenter::setRefusal(const QString& text) {
    if (refusal_ == text)
        return;
    refusal_ = text;
    Q_EMIT refusalChanged();
}

void DeveloperCardPresenter::reveal() const {
    // Repeats the test of canReveal(), because a view can call this whatever that property says.
    if (tool_ && inputs_.reveal && !tool_->folders().empty())
        inputs_.reveal(tool_->folders());
}

} // namespace kelvarin
