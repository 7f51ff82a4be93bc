#pragma once

#include "Cleanup/RestoreRunner.h"
#include "Features/Recovery/RecoveryEntry.h"
#include "Features/Resources/RowListModel.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

// What the texts of a load depend on besides the history: the time, the zone, the locale and the
// home folder, fixed by the model on the main thread.
struct RecoveryTextContext {
    double now = 0;                      // seconds since 2001, the history's dates
    std::string locale = "en_US";        // ICU locale name
    std::optional<std::string> timeZone; // none: the system's
    std::string home;                    // written "~" in paths
};

// A row's state as it is drawn: its text (an English key), symbol and colour.
struct RecoveryStateLabel {
    RecoveryRow::State state;
    const char* text;
    const char* symbol;
    const char* ramp;
    int step;
    const char* help; // empty: none
};
const RecoveryStateLabel& stateLabel(RecoveryRow::State state);

// One row of the session panel with its texts made.
struct RecoveryRowView {
    QString id;
    QString title;
    QString symbol;
    QString ownerName;
    QString engine; // a Docker object's engine, when the session's rows hold more than one's
    RecoveryRow::State state = RecoveryRow::State::inTrash;
    QString stateText; // the state's label; "Check the folder" names the tool that holds an object
    QString stateHelp; // the state's help; for a copy nothing ties to the item, why it stays
    QString detail;
    QString reasonText; // shown only for the states that need the folder or the Trash checked
    QString help;       // at most 20 paths, one a line
    qint64 bytes = 0;
    QStringList restorableIDs;
    friend bool operator==(const RecoveryRowView&, const RecoveryRowView&) = default;
};

// The roles of the timeline's sessions and of the panel's rows, by the names the views read.
enum class RecoveryEntryRole { sessionID, dayTitle, summary, node, bytes, hasRestorable, ecosystems };

template <>
inline constexpr auto enumNames<RecoveryEntryRole> = nameTable<RecoveryEntryRole>({
    {RecoveryEntryRole::sessionID, "sessionID"},
    {RecoveryEntryRole::dayTitle, "dayTitle"},
    {RecoveryEntryRole::summary, "summary"},
    {RecoveryEntryRole::node, "node"},
    {RecoveryEntryRole::bytes, "bytes"},
    {RecoveryEntryRole::hasRestorable, "hasRestorable"},
    {RecoveryEntryRole::ecosystems, "ecosystems"},
});

enum class RecoveryRowRole {
    rowID,
    title,
    symbol,
    ownerName,
    state,
    stateText,
    stateSymbol,
    stateRamp,
    stateHelp,
    detail,
    reasonText,
    help,
    bytes,
    restorableIDs,
    isRestorable,
    engine
};

template <>
inline constexpr auto enumNames<RecoveryRowRole> = nameTable<RecoveryRowRole>({
    {RecoveryRowRole::rowID, "rowID"},
    {RecoveryRowRole::title, "title"},
    {RecoveryRowRole::symbol, "symbol"},
    {RecoveryRowRole::ownerName, "ownerName"},
    {RecoveryRowRole::state, "state"},
    {RecoveryRowRole::stateText, "stateText"},
    {RecoveryRowRole::stateSymbol, "stateSymbol"},
    {RecoveryRowRole::stateRamp, "stateRamp"},
    {RecoveryRowRole::stateHelp, "stateHelp"},
    {RecoveryRowRole::detail, "detail"},
    {RecoveryRowRole::reasonText, "reasonText"},
    {RecoveryRowRole::help, "help"},
    {RecoveryRowRole::bytes, "bytes"},
    {RecoveryRowRole::restorableIDs, "restorableIDs"},
    {RecoveryRowRole::isRestorable, "isRestorable"},
    {RecoveryRowRole::engine, "engine"},
});

// One timeline line with its texts made, and the rows of its panel.
struct RecoveryEntryView {
    RecoveryEntry entry;
    QString sessionID;
    QString dayTitle;
    QString dayAndTime;
    QString summary;
    QString node; // case name
    qint64 bytes = 0;
    qint64 restorableBytes = 0;
    QStringList ecosystems;
    QVariantList ecosystemIcons; // {symbol, category}: the tools' icons, tinted by their category
    QStringList restorableIDs;
    // Why nothing of it can be put back, when that is because tools deleted it all; "" otherwise.
    QString putBackNote;
    // Made with the entry, off the main thread: one session may hold ten thousand rows.
    std::shared_ptr<const std::vector<RowListModel::Row>> rows;
};

namespace RecoveryTexts {

// "Today", "Yesterday", else the day and abbreviated month; calendar days in the context's zone.
QString dayTitle(double date, const RecoveryTextContext& context);
// The day text and the time of day, "Today, 9:05 PM".
QString dayAndTime(double date, const RecoveryTextContext& context);
QString summary(const RecoveryEntry& entry, const RecoveryTextContext& context);
// One path with "~", a count of paths, or nothing.
QString detail(const std::vector<std::string>& paths, const std::string& home);
QString help(const std::vector<std::string>& paths, const std::string& home);
QString title(const ItemLabel& label);

// The put-back conflict alert; the message names the item except for another disk.
QString conflictTitle(RestoreConflict::Kind kind);
QString conflictMessage(RestoreConflict::Kind kind, const QString& name);

// `namesEngine`: the rows shown with it hold Docker objects of more than one engine.
RecoveryRowView rowView(const RecoveryRow& row, const std::string& home, bool namesEngine = false);
// The list rows the views are given, one value per role.
RowListModel::Row listRow(const RecoveryRowView& row);
RowListModel::Row listRow(const RecoveryEntryView& entry);
RecoveryEntryView entryView(RecoveryEntry entry, const RecoveryTextContext& context);

} // namespace RecoveryTexts

} // namespace kelvarin
