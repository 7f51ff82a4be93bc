/*
 * Turns a cleaning session from the history into the finished texts and list rows that Recovery
 * shows. The main path runs through entryView: it makes the session's day, summary and byte
 * totals, has RecoveryRow::rows turn the session's items into rows, and passes each of these
 * through rowView and then listRow. The fixed table of state labels feeds the summaries, the row
 * texts and the note on why nothing can be put back. The conflict texts stand apart from that path
 * and need only the conflict and the item's name. Nothing here keeps state between calls; dates
 * are judged against the `now`, zone and locale of the context passed in.
 */
#include "Features/Recovery/RecoveryPresentation.h"

#include "Cleanup/ToolObject.h"
#include "Cleanup/TrashCopyTie.h"
#include "Features/Resources/FileTexts.h"
#include "Features/Resources/Texts.h"
#include "Features/Review/ReasonTitle.h"
#include "Features/Settings/SettingsDates.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "Rules/DeveloperCatalog.h"
#include "StorageEngine/SaturatingAdd.h"

#include <QLocale>
#include <QVariantMap>

#include <algorithm>
#include <array>
#include <unordered_map>

namespace kelvarin {

namespace {

// Each state needs an entry here, since stateLabel uses its search result without checking for the
// end. The texts and helps are keys that callers pass through Texts::text; an empty help means
// none is looked up.
constexpr std::array<RecoveryStateLabel, 8> stateLabels{{
    {RecoveryRow::State::inTrash, "In the Trash", "arrow.uturn.backward", "success", 11, ""},
    {RecoveryRow::State::checkTrash, "Check the Trash", "exclamationmark", "warning", 11, ""},
    {RecoveryRow::State::putBack, "Put back", "checkmark", "neutral", 11, ""},
    {RecoveryRow::State::trashEmptied, "Trash emptied", "trash", "neutral", 11, ""},
    {RecoveryRow::State::deleted, "Deleted permanently", "xmark", "danger", 11, ""},
    {RecoveryRow::State::burned, "Burned", "flame.fill", "neutral", 11,
     "Cleaned by its tool's own command. It can't be put back."},
    {RecoveryRow::State::checkFolder, "Check the folder", "exclamationmark", "warning", 11, ""},
    {RecoveryRow::State::notMoved, "Not moved", "exclamationmark", "warning", 11, ""},
}};

// Caps the help text of a row with many paths: with 25 paths, the first 20 are listed and the
// other five are dropped without a mark.
constexpr std::size_t helpPathLimit = 20;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QStringList idTexts(const std::vector<Uuid>& ids) {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(ids.size()));
    for (const Uuid& id : ids)
        texts.push_back(qs(id.text()));
    return texts;
}

// History dates count from 2001, ICU's from 1970.
double unixSeconds(double historyDate) {
    return historyDate + SettingsDates::referenceOffset;
}

// A key with several placeholders of one kind, filled in order.
QString filledInOrder(const char* key, QLatin1StringView placeholder, const QStringList& values) {
    QString text = Texts::text(key);
    qsizetype from = 0;
    for (const QString& value : values) {
        // The search goes on behind the value just put in, so a value that itself holds the
        // placeholder is not filled again. "%lld of %lld put back" with 3 and 12 becomes "3 of
        // %lld put back", the search resumes at 1, and the result is "3 of 12 put back".
        const qsizetype at = text.indexOf(placeholder, from);
        // A text with fewer placeholders than values is returned with the remaining values left
        // out.
        if (at < 0)
            break;
        text.replace(at, placeholder.size(), value);
        from = at + value.size();
    }
    return text;
}

QString timeOfDay(double date, const RecoveryTextContext& context) {
    return qs(SettingsDates::timeOfDay(unixSeconds(date), context.locale.c_str(), context.timeZone));
}

} // namespace

const RecoveryStateLabel& stateLabel(RecoveryRow::State state) {
    return *std::ranges::find(stateLabels, state, &RecoveryStateLabel::state);
}

namespace RecoveryTexts {

QString dayTitle(double date, const RecoveryTextContext& context) {
    const auto days = SettingsDates::calendarDaysBefore(unixSeconds(date), unixSeconds(context.now),
                                                        context.locale.c_str(), context.timeZone);
    // Only exactly 0 and 1 get a word; any other result falls through to the day and month.
    if (days == 0)
        return Texts::text("Today");
    if (days == 1)
        return Texts::text("Yesterday");
    return qs(SettingsDates::dayAndMonth(unixSeconds(date), context.locale.c_str(), context.timeZone));
}

QString dayAndTime(double date, const RecoveryTextContext& context) {
    return filledInOrder("%@, %@", QLatin1StringView("%@"),
                         {dayTitle(date, context), timeOfDay(date, context)});
}

QString summary(const RecoveryEntry& entry, const RecoveryTextContext& context) {
    // The node decides first. Only a session that is `done` goes on to the second switch, where
    // its outcome picks the text.
    switch (entry.node()) {
    case RecoveryEntry::Node::inTrash:
        return timeOfDay(entry.session.startedAt, context);
    case RecoveryEntry::Node::partly: {
        const QLocale locale;
        // The total counts the items that were moved, not all items of the session, so the order
        // of the two values matters: put back first, then moved.
        return filledInOrder("%lld of %lld put back", QLatin1StringView("%lld"),
                             {locale.toString(static_cast<qint64>(entry.restoredCount())),
                              locale.toString(static_cast<qint64>(entry.movedItems().size()))});
    }
    case RecoveryEntry::Node::done:
        break;
    }
    switch (entry.outcome()) {
    case RecoveryEntry::Outcome::checkTrash:
        return Texts::text(stateLabel(RecoveryRow::State::checkTrash).text);
    case RecoveryEntry::Outcome::deleted:
        return Texts::text("Deleted permanently");
    case RecoveryEntry::Outcome::trashEmptied:
        return Texts::text("Trash emptied");
    case RecoveryEntry::Outcome::putBack:
        return Texts::text("Put back");
    case RecoveryEntry::Outcome::cleanedByTool:
        return Texts::text("Cleaned for good");
    case RecoveryEntry::Outcome::nothingMoved:
        break;
    }
    return Texts::text("Nothing moved");
}

QString detail(const std::vector<std::string>& paths, const std::string& home) {
    if (paths.size() == 1)
        return qs(abbreviateHome(paths.front(), home));
    if (paths.empty())
        return {};
    return Texts::counted("%lld items", static_cast<qint64>(paths.size()));
}

QString help(const std::vector<std::string>& paths, const std::string& home) {
    QStringList lines;
    for (std::size_t i = 0; i < paths.size() && i < helpPathLimit; ++i)
        lines.push_back(qs(abbreviateHome(paths[i], home)));
    return lines.join(QLatin1Char('\n'));
}

QString title(const ItemLabel& label) {
    // A verbatim title is shown as it stands; any other title is a text key and has to be looked
    // up.
    return label.isTitleVerbatim ? qs(label.title) : Texts::text(label.title.c_str());
}

QString conflictTitle(RestoreConflict::Kind kind) {
    switch (kind) {
    case RestoreConflict::Kind::destinationExists:
        return Texts::text("Something else is in its place");
    case RestoreConflict::Kind::folderMissing:
        return Texts::text("Its folder is gone");
    // Leaves the switch for the return below it, so the function has a result on every path.
    case RestoreConflict::Kind::otherVolume:
        break;
    }
    return Texts::text("That folder is on another disk");
}

QString conflictMessage(RestoreConflict::Kind kind, const QString& name) {
    // The name is not used in this case, as the message is about the disk and not about the item.
    if (kind == RestoreConflict::Kind::otherVolume)
        return Texts::text("Choose a folder on the same disk as the Trash.");
    return Texts::filled("Nothing is replaced. %@ stays in the Trash until you choose.", name);
}

QString conflictMessage(const RestoreConflict& conflict, const QString& name) {
    const QString message = conflictMessage(conflict.kind, name);
    // The reason, when there is one, is a text key too and follows the message as a paragraph of
    // its own.
    if (conflict.why.empty())
        return message;
    return message + QStringLiteral("\n\n") + Texts::text(conflict.why.c_str());
}

RecoveryRowView rowView(const RecoveryRow& row, const std::string& home, bool namesEngine) {
    RecoveryRowView view;
    // A row of an item without a rule is known by its path: its bytes, so two never read as one.
    view.id = pathKey(row.id);
    view.title = title(row.label);
    view.symbol = qs(row.label.symbol);
    if (row.label.owner)
        view.ownerName = qs(row.label.owner->name);
    // An engine is named only when the caller asks for it and the row has one; otherwise the field
    // stays empty.
    if (namesEngine && row.label.engine)
        view.engine = Texts::text(dockerEngineName(*row.label.engine));
    view.state = row.state;
    view.stateText = row.state == RecoveryRow::State::checkFolder && row.holdingTool
                         ? Texts::filled("Check %@", qs(*row.holdingTool))
                         : Texts::text(stateLabel(row.state).text);
    // For an untold row the help on the missing tie replaces the state's own, whichever state the
    // row is in. Both are C strings, so the test below looks at the first character to skip an
    // empty one.
    const char* stateHelp = row.untold ? TrashCopyTie::untold : stateLabel(row.state).help;
    if (*stateHelp)
        view.stateHelp = Texts::text(stateHelp);
    view.detail = detail(row.paths, home);
    // A row in any other state may carry a reason as well, but it is not shown there.
    const bool showsReason = row.state == RecoveryRow::State::checkTrash ||
                             row.state == RecoveryRow::State::checkFolder ||
                             row.state == RecoveryRow::State::notMoved;
    if (showsReason && row.reason)
        view.reasonText = *row.reason == CleanupReason::Code::trashCopyChanged
                              // Not "could not be moved": it was, and changed in the Trash since.
                              ? Texts::text("Changed in the Trash since it was moved")
                              : reasonText(*row.reason, row.holdingTool);
    view.help = help(row.paths, home);
    view.bytes = row.bytes;
    view.restorableIDs = idTexts(row.restorableIDs);
    return view;
}

RowListModel::Row listRow(const RecoveryRowView& row) {
    const RecoveryStateLabel& label = stateLabel(row.state);
    // The values are matched to roles by position, so these 16 must keep the order of
    // RecoveryRowRole. A new role needs its value at the same place here and its name in the
    // header's table.
    return {.key = row.id,
            .values = {row.id, row.title, row.symbol, row.ownerName, QString::fromUtf8(name(row.state)),
                       row.stateText, QString::fromLatin1(label.symbol), QString::fromLatin1(label.ramp),
                       row.stateHelp, row.detail, row.reasonText, row.help, row.bytes, row.restorableIDs,
                       !row.restorableIDs.isEmpty(), row.engine}};
}

RowListModel::Row listRow(const RecoveryEntryView& entry) {
    // These seven values follow the order of RecoveryEntryRole; the `ecosystems` role carries the
    // icon maps, not the plain names.
    return {.key = entry.sessionID,
            .values = {entry.sessionID, entry.dayTitle, entry.summary, entry.node, entry.bytes,
                       !entry.restorableIDs.isEmpty(), entry.ecosystemIcons}};
}

namespace {

// Where a recorded item lies now, as far as its history tells: put back, where it went; moved, its
// copy in the Trash; else its own place.
const std::string& whereItIs(const HistoryItem& item) {
    // A restored item without a recorded new path counts as being back at its original one. The
    // result refers into the item, so it is valid only as long as the item is.
    if (item.status == ItemStatus::restored)
        return item.restoredPath ? *item.restoredPath : item.originalPath;
    if (RecoveryEntry::wasMoved(item) && item.trashPath)
        return *item.trashPath;
    return item.originalPath;
}

} // namespace

RecoveryEntryView entryView(RecoveryEntry entry, const RecoveryTextContext& context) {
    RecoveryEntryView view;
    view.sessionID = qs(entry.session.id.text());
    view.dayTitle = dayTitle(entry.session.startedAt, context);
    view.dayAndTime = dayAndTime(entry.session.startedAt, context);
    view.summary = summary(entry, context);
    view.node = QString::fromUtf8(name(entry.node()));
    // The sum stops at the limit instead of overflowing. It covers what was moved and what tools
    // removed, so it can exceed the restorable bytes set next.
    view.bytes = saturatingAdd(entry.movedBytes(), entry.toolBytes());
    view.restorableBytes = entry.restorableBytes();
    for (const std::string& ecosystem : entry.ecosystems()) {
        view.ecosystems.push_back(qs(ecosystem));
        // A tool tinted by its rules has no category here: the history keeps no rule categories.
        const DeveloperCatalog::Tool tool = DeveloperCatalog::tool(ecosystem);
        const auto category =
            tool.tint.kind == DeveloperCatalog::Tint::Kind::fixed ? tool.tint.category : std::nullopt;
        view.ecosystemIcons.push_back(QVariantMap{
            {QStringLiteral("symbol"), qs(tool.symbol)},
            {QStringLiteral("category"), category ? QString::fromUtf8(name(*category)) : QString()}});
    }
    std::vector<Uuid> restorable;
    for (const HistoryItem& item : entry.restorableItems())
        restorable.push_back(item.id);
    view.restorableIDs = idTexts(restorable);
    auto rows = std::make_shared<std::vector<RowListModel::Row>>();
    // A hand-picked item's icon tells a folder from a file by what was moved, read where it is now;
    // its old place is empty after the clean, or holds what another program made there since.
    std::unordered_map<std::string, std::string> placeNow;
    for (const HistoryItem& item : entry.items)
        placeNow.try_emplace(item.originalPath, whereItIs(item));
    // Holds `placeNow` by reference, so the facts must not be used after this function returns. A
    // path that is not in the map is checked as it stands.
    const LabelFacts facts{.isDirectory = [&placeNow](const std::string& path) {
        const auto found = placeNow.find(path);
        return isDirectoryPath(found != placeNow.end() ? found->second : path);
    }};
    const std::vector<RecoveryRow> itemRows =
        RecoveryRow::rows(entry.items, ItemLabel::builtInRules(), facts, entry.untold, entry.changedInTrash);
    // Has to be settled over all rows before the first one is made, because whether a row names
    // its engine depends on the others.
    const bool namesEngines =
        holdsEngines(itemRows, [](const RecoveryRow& row) -> const ItemLabel& { return row.label; });
    for (const RecoveryRow& row : itemRows)
        rows->push_back(listRow(rowView(row, context.home, namesEngines)));
    view.rows = std::move(rows);
    // The check for rows comes first because all_of is true for an empty list, which would give a
    // session without rows the note about tools.
    const bool allBurned = !itemRows.empty() && std::ranges::all_of(itemRows, [](const RecoveryRow& row) {
        return row.state == RecoveryRow::State::burned;
    });
    std::size_t itemCount = 0;
    // Counts items, not rows, since one row can stand for several: a single burned row with three
    // items gets the plural note.
    for (const RecoveryRow& row : itemRows)
        itemCount += row.itemIDs.size();
    if (restorable.empty() && allBurned)
        view.putBackNote = itemCount == 1
                               ? Texts::text(stateLabel(RecoveryRow::State::burned).help)
                               : Texts::text("Cleaned by their tools' own commands. They can't be put back.");
    // Moved last, because everything above still reads from the entry.
    view.entry = std::move(entry);
    return view;
}

} // namespace RecoveryTexts

} // namespace kelvarin
