/*
 * Turns the leftovers model and the Review list into ready-made values for the screens, and sends
 * the screens' actions back to the model or to the keep and reveal callbacks. The watched signals
 * of the model, its scan session and the Review list lead to update(), which rebuilds the shelf's
 * rows and cards, stores what differs and then tells the views. The other values, such as the
 * chips, the detail and the bar, are not stored: each read works them out from the model. The
 * selected app comes from one shared function, so the highlighted card, the detail and the actions
 * agree on which app is meant.
 */
#include "Features/Leftovers/LeftoversSection.h"

#include "DesignSystem/HUDGateState.h"
#include "Features/HUD/FileIconProvider.h"
#include "Features/HUD/HUDGateModel.h"
#include "Features/Resources/AppFormat.h"
#include "Features/Resources/FileTexts.h"
#include "Features/Resources/Texts.h"
#include "Features/Review/ItemLabel.h"
#include "Features/Review/ReviewReveal.h"
#include "Features/ScanSessions/HUDSession.h"
#include "Features/Settings/SettingsStore.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "Rules/ToolText.h"

#include <algorithm>

namespace kelvarin {

namespace {

using Filter = LeftoversModel::Filter;
using Kind = LeftoverDoubt::Kind;
// Feeds only the texts here. Doubts arrive already decided in the report, so another number would
// change the wording and not which apps are kept.
constexpr int recentDays = 30;

// The length is passed because a string_view need not end in a null byte. Bytes that are not valid
// UTF-8 become replacement characters, so the result is for display only and can't be turned back
// into a path.
QString shownText(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// Gives local time as ISO text, or an empty string when there is no date.
QString dateOf(const std::optional<std::chrono::sys_seconds>& date) {
    if (!date)
        return {};
    return QDateTime::fromSecsSinceEpoch(date->time_since_epoch().count()).toString(Qt::ISODate);
}

// A related app's name: a Flatpak app's ID names its deploy folder, "<installation>/app/<id>/<arch>/
// <branch>" (the branch would say "stable"), and a desktop entry's file; anything else is named by
// its file name.
QString relatedName(const std::string& path) {
    // For "/x/app/org.example.Editor/x86_64/stable", two parents up is
    // "/x/app/org.example.Editor". Its own parent is named "app" and its name is an ID, so the
    // title comes from "org.example.Editor". Both tests must hold, or an ordinary file a few
    // levels below some folder called "app" would be named after the wrong folder.
    const std::string_view deployed = parentOf(parentOf(path));
    if (nameOf(parentOf(deployed)) == "app" && LeftoverCandidate::isBundleIdentifier(nameOf(deployed)))
        return QString::fromStdString(AppTitle::forIdentifier(nameOf(deployed)));
    std::string_view name = nameOf(path);
    // The suffix goes before the ID test; otherwise "desktop" would count as the last part of the
    // ID and end up in the title.
    if (name.ends_with(".desktop"))
        name.remove_suffix(std::string_view(".desktop").size());
    if (LeftoverCandidate::isBundleIdentifier(name))
        return QString::fromStdString(AppTitle::forIdentifier(name));
    // Cuts at the last dot only: "Tool.v2.bin" becomes "Tool.v2". A name with no dot, or whose
    // only dot comes first as in ".tool", stays whole instead of becoming empty.
    const auto dot = name.rfind('.');
    return shownText(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

} // namespace

// The row model is made once and owned by this object, as the shelfRows property is constant:
// later updates change its rows, never the pointer. The two callbacks reach the shared settings
// and file manager only when called, so a caller can replace them before anything touches either.
LeftoversSection::LeftoversSection(QObject* parent) : QObject(parent) {
    shelfRows_ = RowListModel::of<LeftoverShelfRole>(this);
    keep = [](const std::vector<std::string>& paths) { SettingsStore::shared().addIgnoredFolders(paths); };
    reveal = [](const std::vector<std::string>& paths) { ReviewReveal::shared().reveal(paths); };
}

// Null is allowed and leaves the section showing its idle gate. The same model again is ignored,
// which also prevents connecting each signal twice.
void LeftoversSection::setModel(LeftoversModel* model) {
    if (model == model_)
        return;
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    if (model_) {
        // The braced list works because these signals share one type, a member function without
        // arguments. A signal that carries a value needs a connect of its own.
        for (const auto signal : {&LeftoversModel::stageChanged, &LeftoversModel::reportChanged,
                                  &LeftoversModel::selectionChanged, &LeftoversModel::filterChanged,
                                  &LeftoversModel::checkedChanged, &LeftoversModel::addingChanged,
                                  &LeftoversModel::outcomeChanged, &LeftoversModel::movedPathsChanged})
            connect(model_, signal, this, &LeftoversSection::update);
        ScanSession& session = model_->session();
        for (const auto signal : {&ScanSession::phaseChanged, &ScanSession::volumeChanged,
                                  &ScanSession::datesChanged, &ScanSession::revisionChanged})
            connect(&session, signal, this, &LeftoversSection::update);
        if (model_->review()) {
            // Taken before watching starts, so moves made earlier count as already seen. Without
            // it the first change in Review would report all of them to the model as new.
            lastMoved_ = model_->review()->movedPaths();
            model_->review()->watch(this, [this] { reviewChanged(); });
        }
    }
    Q_EMIT modelChanged();
    update();
}

// Finds what the tray moved since the last call by comparing two sorted sets: with {a, b} seen
// before and {b, c} now, only c goes to the model. The update at the end runs even when nothing
// was moved, because an item added to or taken out of Review changes the cards too.
void LeftoversSection::reviewChanged() {
    if (!model_ || !model_->review())
        return;
    const std::set<std::string>& moved = model_->review()->movedPaths();
    std::set<std::string> added;
    std::ranges::set_difference(moved, lastMoved_, std::inserter(added, added.end()));
    // Stored before didMove(), whose signals may lead back here: a nested call then finds nothing
    // new and doesn't report the same paths twice. A path that left the set is forgotten too, so
    // it counts as new if it returns.
    lastMoved_ = moved;
    if (!added.empty())
        model_->didMove(added);
    update();
}

// Changes the face through update(), which compares it with the last one and tells the views.
// Writing the value it already has does nothing, so a binding can repeat itself without a rebuild.
void LeftoversSection::setFinishing(bool finishing) {
    if (finishing == isFinishing_)
        return;
    isFinishing_ = finishing;
    update();
}

void LeftoversSection::setColumns(int columns) {
    // At least one column, because update() steps through the keys by this number and divides by
    // it: zero would never end the loop. The limit comes before the comparison, so asking for 0
    // when there is 1 changes nothing.
    columns = std::max(1, columns);
    if (columns == columns_)
        return;
    columns_ = columns;
    update();
}

QString LeftoversSection::face(LeftoversModel::Stage stage, bool isFinishing, bool hasOutcome) {
    using Stage = LeftoversModel::Stage;
    // Finishing is tested first and wins over every stage, so the gate stays up until the
    // finishing look ends, even if the report is ready or the scan failed meanwhile.
    if (isFinishing || stage == Stage::idle || stage == Stage::scanning || stage == Stage::waiting)
        return QStringLiteral("gate");
    if (stage == Stage::failed)
        return QStringLiteral("locked");
    // Everything moved: the content stays, its outcome telling what went.
    if (stage == Stage::empty && !hasOutcome)
        return QStringLiteral("empty");
    return QStringLiteral("content");
}

QString LeftoversSection::face() const {
    return model_ ? face(model_->stage(), isFinishing_, model_->outcome().has_value())
                  : QStringLiteral("gate");
}

QString LeftoversSection::gatePhase() const {
    if (!model_)
        return HUDGateModel::phaseName(HUDGate::Phase::idle);
    return gatePhaseName(model_->session().phase());
}

QString LeftoversSection::gateDetail() const {
    const auto phase = model_ ? model_->session().phase() : ScanSession::Phase::idle;
    if (phase == ScanSession::Phase::idle)
        return Texts::text("Data of apps you no longer have");
    if (phase == ScanSession::Phase::scanning)
        return Texts::text("Apps appear at map complete");
    return Texts::text("Asking Launch Services and Spotlight");
}

bool LeftoversSection::isSessionIdle() const {
    return !model_ || model_->session().phase() == ScanSession::Phase::idle;
}

// QDateTime counts whole milliseconds, so finer parts of the start time are dropped. No start
// gives an invalid date.
QDateTime LeftoversSection::startedAt() const {
    const auto started = model_ ? model_->session().startedAt() : std::nullopt;
    if (!started)
        return {};
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(started->time_since_epoch()).count());
}

QVariantMap LeftoversSection::volume() const {
    // The two branches differ in type, so the conditional makes a temporary optional; binding it
    // to a const reference keeps it alive until the function returns.
    const auto& volume = model_ ? model_->session().volume() : std::nullopt;
    if (!volume)
        return {};
    // Passed as doubles, the number type of QML's JavaScript: byte counts stay exact up to 2^53,
    // about 9 PB.
    return {{"total", double(volume->total)},
            {"free", double(volume->free)},
            {"purgeable", double(volume->purgeable)},
            {"reserved", double(volume->reserved)}};
}

QVariantList LeftoversSection::places() const {
    // One place is walked on Linux: the data folders of Flatpak apps.
    const QString title = Texts::text("Flatpak app data");
    return {QVariantMap{{"id", title}, {"title", title}, {"share", 0.0}, {"isLocked", false}}};
}

QString LeftoversSection::unreadableLine() const {
    const auto count = model_ ? model_->shownReport().unreadable.size() : 0;
    if (count == 0)
        return {};
    return Texts::counted("%lld locations could not be read; what they hold is unknown.", qint64(count));
}

// Returns a report by value, asked from the model on each call. Code that needs several parts of
// it, or references into it, must hold it in a local as update() and detail() do.
LeftoverReport LeftoversSection::shown() const {
    return model_ ? model_->shownReport() : LeftoverReport{};
}

// Without a model or a Review list the set is empty, so no app or item is shown as in Review.
std::unordered_set<std::string> LeftoversSection::reviewPaths() const {
    return model_ && model_->review() ? model_->review()->itemPaths() : std::unordered_set<std::string>{};
}

// This and sizeUnit() split the same formatted text at its first space, so they have to format the
// same value: "1.2 GB" gives "1.2" here and "GB" there. A text without a space would be all number
// with an empty unit.
QString LeftoversSection::sizeNumber() const {
    const QString size = AppFormat::bytes(shown().goneBytes());
    return size.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
}

QString LeftoversSection::sizeUnit() const {
    const QString size = AppFormat::bytes(shown().goneBytes());
    return size.section(QLatin1Char(' '), 1, -1, QString::SectionSkipEmpty);
}

QString LeftoversSection::countLine() const {
    return Texts::counted("left by %lld apps you removed", qint64(shown().gone().size()));
}

QString LeftoversSection::filterTitle(Filter filter, std::optional<qsizetype> count) {
    // Indexed by the filter's value, so the order must follow the enum: all, gone, kept,
    // unidentified. A new filter needs its title at the matching place.
    static constexpr const char* titles[] = {"All", "Not on this Mac", "Kept for now", "Unidentified"};
    const QString title = Texts::text(titles[int(filter)]);
    if (!count)
        return title;
    // The count is plain digits, never localized.
    QString text = Texts::text("%@  %@");
    // The second search starts after the inserted title, so a placeholder inside the title itself
    // is never filled. With "Unidentified" and 3, the title takes places 0 to 11, the search from
    // 12 finds the other placeholder at 14, and the text becomes "Unidentified  3".
    const qsizetype first = text.indexOf(QLatin1String("%@"));
    text.replace(first, 2, title);
    text.replace(text.indexOf(QLatin1String("%@"), first + title.size()), 2, QString::number(*count));
    return text;
}

QString LeftoversSection::filterExplanation(Filter filter) {
    switch (filter) {
    case Filter::all:
        return Texts::text("Everything Leftovers found, in three groups.");
    case Filter::gone:
        return Texts::text(
            "Data from apps that are no longer on this Mac. Nothing here uses it, so it can go to Review.");
    case Filter::kept:
        return Texts::counted(
            "Probably from a removed app, but something says wait: it changed in the last %lld "
            "days, the same developer has an app here, or it can’t be read. Shown, never offered.",
            recentDays);
    case Filter::unidentified:
        return Texts::text(
            "Folders whose name doesn’t say which app they belong to. They may belong to an app you still "
            "have. Shown, never offered.");
    }
    // Reached only by a value outside the enum. The switch has no default case, so the compiler
    // can warn when a filter is added without a text.
    return {};
}

// Counts come from the whole shown report and not from the chosen filter, so switching filters
// moves only the isOn mark. The filter goes out as its number, which chooseFilter() turns back
// into the enum.
QVariantList LeftoversSection::chips() const {
    const LeftoverReport report = shown();
    const Filter current = model_ ? model_->filter() : Filter::gone;
    struct Chip {
        Filter filter;
        std::optional<qsizetype> count;
        const char* symbol;
        const char* tint;
    };
    const Chip rows[] = {
        {Filter::all, std::nullopt, "square.grid.2x2.fill", "neutral"},
        {Filter::gone, qsizetype(report.gone().size()), "app.dashed", "appData"},
        {Filter::kept, qsizetype(report.kept().size()), "clock.fill", "warning"},
        {Filter::unidentified, qsizetype(report.unidentified.size()), "questionmark.folder.fill", "system"},
    };
    QVariantList chips;
    for (const Chip& chip : rows)
        chips.append(QVariantMap{{"filter", int(chip.filter)},
                                 {"title", filterTitle(chip.filter, chip.count)},
                                 {"symbol", QString::fromLatin1(chip.symbol)},
                                 {"tint", QString::fromLatin1(chip.tint)},
                                 {"explanation", filterExplanation(chip.filter)},
                                 {"isOn", chip.filter == current},
                                 {"isNeutral", chip.filter == Filter::all}});
    return chips;
}

std::optional<LeftoverApp> LeftoversSection::selectedApp(const LeftoverReport& report, Filter filter,
                                                         const std::optional<std::string>& selection) {
    // The unidentified filter fills no list, since its entries are single items and not apps:
    // nothing is selected then, and detail() is empty.
    std::vector<LeftoverApp> list;
    if (filter == Filter::all)
        list = report.apps;
    else if (filter == Filter::gone)
        list = report.gone();
    else if (filter == Filter::kept)
        list = report.kept();
    if (list.empty())
        return std::nullopt;
    // The stored selection is lowercased before it is compared, so "Org.Example.Editor" finds the
    // app whose id is "org.example.editor". When it isn't in this list the first app stands in,
    // but nothing is written to the model: the stored selection and the app shown can differ, so
    // callers should ask this function and not read the selection directly.
    if (selection)
        for (const auto& app : list)
            if (app.id() == ToolText::lowercasedAscii(*selection))
                return app;
    return list.front();
}

bool LeftoversSection::isInReview(const LeftoverApp& app,
                                  const std::unordered_set<std::string>& reviewPaths) {
    // Tells "every offered item is in Review" from "nothing is offered". Without it an app with no
    // offered items, or one that is not gone, would pass the loop untouched and count as in
    // Review.
    bool any = false;
    for (const auto& item : app.items) {
        if (!app.isGone() || !isOfferable(item))
            continue;
        if (!reviewPaths.contains(item.path))
            return false;
        any = true;
    }
    return any;
}

LeftoversSection::Reason LeftoversSection::reason(const LeftoverApp& app) {
    // An app without a doubt gets three empty texts.
    if (!app.doubt)
        return {};
    const LeftoverDoubt& doubt = *app.doubt;
    switch (doubt.kind) {
    case Kind::otherDisk:
        return {Texts::filled("On “%@”", QString::fromStdString(doubt.payload)),
                QStringLiteral("externaldrive"),
                Texts::filled("Seen on “%@”, which is not connected", QString::fromStdString(doubt.payload))};
    case Kind::otherDisksUnknown:
        return {Texts::text("Other disks unknown"), QStringLiteral("externaldrive"),
                Texts::text("The apps seen on other disks could not be read")};
    // The related app may be absent even for this doubt, so the title falls back to a general
    // wording.
    case Kind::sameDeveloper:
        return {app.relatedApp ? Texts::filled("%@ is here", relatedName(*app.relatedApp))
                               : Texts::text("Same developer"),
                QStringLiteral("person.2"), Texts::text("Another app from this developer is installed")};
    case Kind::recentlyChanged:
        return {Texts::text("Changed recently"), QStringLiteral("clock"),
                Texts::counted("Changed in the last %lld days", recentDays)};
    case Kind::spotlightUnavailable:
        return {Texts::text("Spotlight off"), QStringLiteral("magnifyingglass"),
                Texts::text("Spotlight did not answer")};
    case Kind::unreadable:
        return {Texts::text("Can’t read"), QStringLiteral("questionmark"), Texts::text("Could not be read")};
    }
    return {};
}

QStringList LeftoversSection::outcomeLines(const LeftoversModel::Outcome& outcome) {
    QString moved = Texts::text("%@ of %@ moved to the Trash");
    const QString size = AppFormat::bytes(outcome.movedBytes);
    const QString title = QString::fromStdString(AppTitle::forIdentifier(outcome.identifier));
    // Placeholders are filled from left to right, size first, so a translation must keep the size
    // before the title. The title goes in last and isn't searched afterwards, so whatever it
    // contains stays as it is.
    moved.replace(moved.indexOf(QLatin1String("%@")), 2, size);
    moved.replace(moved.indexOf(QLatin1String("%@")), 2, title);
    const QString left = outcome.remaining.empty()
                             ? Texts::text("Nothing of it is left in its folders.")
                             : Texts::counted("Still here after reading the folders again: %lld items.",
                                              qint64(outcome.remaining.size()));
    return {moved, left};
}

// Unknown and zero are kept apart: only a size that was measured as 0 reads "Empty".
QString LeftoversSection::sizeText(std::optional<std::int64_t> bytes) {
    if (!bytes)
        return AppFormat::bytes(std::nullopt);
    if (*bytes == 0)
        return Texts::text("Empty");
    return AppFormat::bytes(*bytes);
}

QVariantMap LeftoversSection::card(const LeftoverApp& app, const std::optional<LeftoverApp>& selected,
                                   const std::unordered_set<std::string>& inReview) const {
    const auto id = app.id();
    // One measured item is enough to show the total. When no item has a size the total stays
    // unknown, so the card shows a dash and not "Empty", which would claim the folders were
    // measured.
    const bool anyKnown =
        std::ranges::any_of(app.items, [](const FootprintItem& item) { return item.bytes.has_value(); });
    const std::optional<std::int64_t> total = anyKnown ? std::optional(app.totalBytes()) : std::nullopt;
    const Reason why = reason(app);
    // The app is gone and its exported icon with it: only a theme that still has one named after
    // the ID shows it. A kept app of the same developer shows that installed app's icon.
    QString icon = FileIconProvider::appIDSource(app.identifier);
    bool dimmed = app.totalBytes() == 0;
    if (!app.isGone()) {
        // The rule differs by group: a gone app is dimmed when its total is 0, a kept one when no
        // related app is known, whatever its size.
        dimmed = !app.relatedApp;
        if (app.relatedApp)
            icon = FileIconProvider::appSource(*app.relatedApp);
    }
    const QString title = QString::fromStdString(AppTitle::forIdentifier(app.identifier));
    // Plain values only, so update() can compare whole cards and notice any difference. An unknown
    // total is read as 1 for isEmpty, so only a known 0 marks the card empty.
    return {{"id", QString::fromStdString(id)},
            {"kind", app.isGone() ? QStringLiteral("gone") : QStringLiteral("kept")},
            {"title", title},
            {"identifier", QString::fromStdString(app.identifier)},
            {"isSelected", selected && selected->id() == id},
            {"isInReview", isInReview(app, inReview)},
            {"isChecked", model_ && model_->checked().contains(id)},
            {"checkLabel", Texts::filled("Add %@ to Review", title)},
            {"icon", icon},
            {"dimmed", dimmed},
            {"sizeText", sizeText(total)},
            {"isEmpty", total.value_or(1) == 0},
            {"accessibleName", title + QStringLiteral(", ") + AppFormat::bytes(app.totalBytes())},
            {"lastModified", dateOf(app.lastModified())},
            {"reasonTitle", why.title},
            {"reasonSymbol", why.symbol},
            {"reasonTooltip", why.tooltip}};
}

// Rebuilds everything from one report, one filter and one selection read at the start, so rows and
// cards can't disagree. It runs on every watched change, so the work grows with the number of
// leftovers and not with the size of the change.
void LeftoversSection::update() {
    const LeftoverReport report = shown();
    const Filter filter = model_ ? model_->filter() : Filter::gone;
    const auto selected = selectedApp(report, filter, model_ ? model_->selection() : std::nullopt);
    const auto inReview = reviewPaths();
    std::vector<RowListModel::Row> rows;
    QHash<QString, QVariantMap> cards;
    // Adds one group's rows. With all groups shown, each filled group gets a header and an empty
    // one disappears. With a single group chosen there is no header, and an empty group gets one
    // "Nothing here." row so the shelf isn't blank.
    const auto section = [&](Filter which, const QString& key, const QVariantList& keys) {
        if (filter != Filter::all && filter != which)
            return;
        if (keys.isEmpty()) {
            if (filter == which)
                rows.push_back(
                    {key + QStringLiteral(":nothing"),
                     {QStringLiteral("nothing"), Texts::text("Nothing here."), QString(), QVariantList()}});
            return;
        }
        if (filter == Filter::all)
            rows.push_back({key + QStringLiteral(":header"),
                            {QStringLiteral("header"), filterTitle(which).toUpper(), filterExplanation(which),
                             QVariantList()}});
        // Ten keys in 4 columns start rows at 0, 4 and 8, with the keys "gone:0", "gone:1" and
        // "gone:2"; the last row holds the two that remain, as mid() stops at the end of the list.
        // Row keys tell the place, not the content, so a row keeps its key when its cards change.
        for (qsizetype start = 0; start < keys.size(); start += columns_)
            rows.push_back({key + QStringLiteral(":") + QString::number(start / columns_),
                            {QStringLiteral("cards"), QString(), QString(), keys.mid(start, columns_)}});
    };
    // Cards are made for the whole report whatever the filter; the filter only decides which keys
    // get a row.
    QVariantList gone, kept, unknown;
    for (const auto& app : report.apps) {
        QVariantMap made = card(app, selected, inReview);
        const QString id = made.value(QStringLiteral("id")).toString();
        (app.isGone() ? gone : kept).append(id);
        cards.insert(id, std::move(made));
    }
    for (std::size_t i = 0; i < report.unidentified.size(); ++i) {
        const FootprintItem& item = report.unidentified[i];
        // The key is built from the path's bytes and not from the shown title, because two folders
        // in different places can share a title. The prefix sets these keys apart from the app ids
        // in the same hash.
        const QString key = QStringLiteral("unidentified:") + pathKey(item.path);
        unknown.append(key);
        // The index is the item's place in this report and is what revealUnidentified() expects.
        // It shifts when an earlier item leaves, while the key stays, so the card is made again
        // with the new index.
        cards.insert(
            key, QVariantMap{{"id", QString::number(i)},
                             {"kind", QStringLiteral("unidentified")},
                             {"index", int(i)},
                             {"title", shownText(nameOf(item.path))},
                             {"groupTitle", Texts::text(std::string(appDataGroupTitle(item.group)).c_str())},
                             {"sizeText", sizeText(item.bytes)},
                             {"isEmpty", item.bytes.value_or(1) == 0},
                             {"icon", FileIconProvider::fileSource(item.path)}});
    }
    section(Filter::gone, QStringLiteral("gone"), gone);
    section(Filter::kept, QStringLiteral("kept"), kept);
    section(Filter::unidentified, QStringLiteral("unidentified"), unknown);
    // The cards first: a line that shows a new key finds its card at once.
    if (cards != cards_) {
        // The views fetch cards through cardOf(), a plain call that doesn't announce changes. The
        // raised number tells them to ask again, and it stays put when no card differs.
        cards_ = std::move(cards);
        ++cardRevision_;
    }
    shelfRows_->setRows(std::move(rows));
    // The new phase is stored before the signal, and the face below likewise. A slot may set a
    // property here and so start another update() inside this one, which then sees no change and
    // doesn't signal again.
    if (const QString phase = gatePhase(); phase != lastGatePhase_) {
        lastGatePhase_ = phase;
        Q_EMIT gatePhaseChanged();
    }
    if (const QString current = face(); current != lastFace_) {
        lastFace_ = current;
        Q_EMIT faceChanged();
    }
    // Sent on every update without a comparison, because the properties that depend on it are
    // worked out when read and have no last value to compare with.
    Q_EMIT changed();
}

QVariantMap LeftoversSection::detail() const {
    const LeftoverReport report = shown();
    const auto app = model_ ? selectedApp(report, model_->filter(), model_->selection()) : std::nullopt;
    if (!app)
        return {};
    const auto inReview = reviewPaths();
    // The app is passed as its own selection, so isSelected is true in the detail. Starting from
    // the card keeps title, size and reason the same in both places.
    QVariantMap map = card(*app, app, inReview);
    QVariantList items;
    for (std::size_t i = 0; i < app->items.size(); ++i) {
        const FootprintItem& item = app->items[i];
        const bool safe = isPreselected(item);
        // The index is the item's place in the app and is what revealItem() expects. Being offered
        // and being safe are separate: the first needs a gone app and an offerable item, the
        // second only picks the label. An unknown size dims the row here just as 0 does, though a
        // card's isEmpty treats the two differently.
        items.append(
            QVariantMap{{"index", int(i)},
                        {"groupTitle", Texts::text(std::string(appDataGroupTitle(item.group)).c_str())},
                        {"name", shownText(nameOf(item.path))},
                        {"fullPath", shownText(item.path)},
                        {"isInReview", inReview.contains(item.path)},
                        {"isOffered", app->isGone() && isOfferable(item)},
                        {"isSafe", safe},
                        {"safetyTitle", Texts::text(safe ? "Safe to clean" : "Check first")},
                        {"sizeText", sizeText(item.bytes)},
                        {"dimmed", item.bytes.value_or(0) == 0},
                        {"icon", FileIconProvider::fileSource(item.path)}});
    }
    map.insert(QStringLiteral("items"), items);
    map.insert(QStringLiteral("isGone"), app->isGone());
    map.insert(QStringLiteral("evidence"),
               QStringList{Texts::text("Launch Services: not registered"),
                           Texts::text("Spotlight: no app found"), Texts::text("App folders: not there"),
                           Texts::counted("No change in the last %lld days", recentDays)});
    return map;
}

QVariantMap LeftoversSection::outcomeMap() const {
    if (!model_ || !model_->outcome())
        return {};
    const QStringList lines = outcomeLines(*model_->outcome());
    return {{"moved", lines.value(0)}, {"left", lines.value(1)}};
}

// An empty map means there is nothing to add. Getting past that test also proves there is a model,
// so the last line can use it without asking again.
QVariantMap LeftoversSection::bar() const {
    const auto apps = model_ ? model_->appsToAdd() : std::vector<LeftoverApp>{};
    if (apps.empty())
        return {};
    std::int64_t total = 0;
    for (const auto& app : apps)
        total += app.totalBytes();
    return {{"countText", Texts::counted("%lld apps", qint64(apps.size()))},
            {"sizeText", AppFormat::bytes(total)},
            {"isAdding", model_->isAdding()}};
}

void LeftoversSection::chooseFilter(int filter) {
    // The number comes from the views, so it is checked before the cast: 0 to 3 pass, anything
    // else is ignored. The upper limit relies on unidentified staying the last filter.
    if (model_ && filter >= 0 && filter <= int(Filter::unidentified))
        model_->setFilter(Filter(filter));
}

void LeftoversSection::select(const QString& id) {
    if (model_)
        model_->setSelectionText(id);
}

void LeftoversSection::setChecked(const QString& id, bool checked) {
    if (model_)
        model_->setAppChecked(id, checked);
}

// Works out the selection the same way as detail(), so it acts on the app in view even when that
// is only the first of the list. An empty callback is skipped, as calling one would throw.
void LeftoversSection::revealApp() {
    const auto app = model_ ? selectedApp(shown(), model_->filter(), model_->selection()) : std::nullopt;
    if (!app || !reveal)
        return;
    std::vector<std::string> paths;
    for (const auto& item : app->items)
        paths.push_back(item.path);
    reveal(paths);
}

void LeftoversSection::revealItem(int index) {
    const auto app = model_ ? selectedApp(shown(), model_->filter(), model_->selection()) : std::nullopt;
    if (app && reveal && index >= 0 && std::size_t(index) < app->items.size())
        reveal({app->items[std::size_t(index)].path});
}

// Looks the index up in the full unidentified list, the same order update() numbered the cards in;
// a number past the end does nothing.
void LeftoversSection::revealUnidentified(int index) {
    const LeftoverReport report = shown();
    if (reveal && index >= 0 && std::size_t(index) < report.unidentified.size())
        reveal({report.unidentified[std::size_t(index)].path});
}

void LeftoversSection::keepApp() {
    const auto app = model_ ? selectedApp(shown(), model_->filter(), model_->selection()) : std::nullopt;
    if (!app || !keep)
        return;
    std::vector<std::string> paths;
    for (const auto& item : app->items)
        paths.push_back(item.path);
    // Stored before the new run is asked for, so the ignored folders already hold these paths when
    // that run starts.
    keep(paths);
    checkAgain();
}

// Finds again for the session's current revision instead of waiting for the next one.
void LeftoversSection::checkAgain() {
    if (model_)
        model_->refreshNow();
}

// Needs no callback: the model's adding signal and the watch on Review both bring the bar up to
// date.
void LeftoversSection::addToReview() {
    if (model_)
        model_->addChecked();
}

} // namespace kelvarin
