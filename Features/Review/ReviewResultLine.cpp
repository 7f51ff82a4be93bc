/*
 * Turns the outcome names of a finished run into the words, symbols and tones of its result rows,
 * and gathers the rows and the run's summary into one map for the panel. No state is kept: each
 * result comes from the arguments and the text lookups alone, so the calls need no order. The
 * functions for one outcome test the names in turn and end in a default that takes the names they
 * do not know. The panel gets the reason of the first item that stayed from the same function that
 * words a single row, so both follow the same rules.
 */
#include "Features/Review/ReviewResultLine.h"
#include "Features/Resources/Texts.h"

namespace kelvarin {

// The order of the tests decides what wins. For moved, freed and skipped a reason is ignored,
// while for changed and failed the fixed text only stands in for an empty reason: failed with "In
// use" gives "In use", and failed without a reason gives "Could not be moved".
QString ReviewResultLine::statusLine(const QString& outcome, const QString& reasonTitle) {
    if (outcome == u"moved")
        return {};
    if (outcome == u"freed")
        return Texts::text("Freed by its tool");
    if (outcome == u"skipped")
        return Texts::text("Stopped before this one");
    if (!reasonTitle.isEmpty())
        return reasonTitle;
    if (outcome == u"changed")
        return Texts::text("Changed since the scan");
    if (outcome == u"failed")
        return Texts::text("Could not be moved");
    // An unknown outcome with a reason (a tool that timed out) says why; a file never told to look
    // in the Trash for something a tool deleted.
    return Texts::text("Check the Trash");
}

QString ReviewResultLine::symbol(const QString& outcome) {
    if (outcome == u"moved")
        return QStringLiteral("checkmark.circle");
    if (outcome == u"freed")
        return QStringLiteral("flame.fill");
    // Failed, changed, skipped and unknown outcomes all end here.
    return QStringLiteral("exclamationmark.circle");
}

QString ReviewResultLine::tone(const QString& outcome) {
    if (outcome == u"moved")
        return QStringLiteral("success");
    if (outcome == u"freed")
        return QStringLiteral("neutral");
    return QStringLiteral("warning");
}

QString ReviewResultLine::symbolLabel(const QString& outcome) {
    if (outcome == u"moved")
        return Texts::text("Moved");
    if (outcome == u"freed")
        return Texts::text("Cleaned for good");
    return Texts::text("Not moved");
}

QVariantMap ReviewResultLine::panel(const QVariantList& rows, const QVariantMap& summary) {
    const qint64 trashedCount = summary.value(QStringLiteral("moved")).toLongLong();
    const qint64 toolCount = summary.value(QStringLiteral("freed")).toLongLong();
    // The counts come from the summary but these bytes are added up from the moved rows. A key
    // that is absent reads as 0.
    qint64 trashedBytes = 0;
    for (const QVariant& row : rows) {
        const QVariantMap map = row.toMap();
        if (map.value(QStringLiteral("outcome")).toString() == u"moved")
            trashedBytes += map.value(QStringLiteral("bytes")).toLongLong();
    }
    const QString historyError = summary.value(QStringLiteral("historyError")).toString();
    QVariantMap panel;
    // A run whose history could not be written is not shown as a success.
    panel[QStringLiteral("nothingMoved")] = (trashedCount == 0 && toolCount == 0) || !historyError.isEmpty();
    // A double is what a JavaScript number holds; whole byte counts stay exact in it up to 2^53.
    panel[QStringLiteral("trashedBytes")] = double(trashedBytes);
    panel[QStringLiteral("freedBytes")] = summary.value(QStringLiteral("freedBytes")).toDouble();
    // With 0 moved and 3 freed only the tools part shows. With 0 of both the Trash part still
    // shows, to carry "Nothing was moved".
    panel[QStringLiteral("showsTrash")] = trashedCount > 0 || toolCount == 0;
    panel[QStringLiteral("showsTools")] = toolCount > 0;
    panel[QStringLiteral("trashLabel")] =
        trashedCount > 0 ? Texts::text("in the Trash") : Texts::text("Nothing was moved");
    const QStringList tools = summary.value(QStringLiteral("tools")).toStringList();
    panel[QStringLiteral("toolsLabel")] =
        tools.size() == 1 ? Texts::filled("freed by %@", tools.front()) : Texts::text("freed by their tools");
    panel[QStringLiteral("showsCaption")] = trashedCount > 0;
    panel[QStringLiteral("warning")] =
        historyError.isEmpty() ? QString()
                               : Texts::text("The run stopped early: the history could not be written.");
    // What stayed in the list, said at the top whatever the rows below show: how many and the
    // first one's reason, and the row to bring into view.
    const qint64 stayed = summary.value(QStringLiteral("failed")).toLongLong() +
                          summary.value(QStringLiteral("skipped")).toLongLong() +
                          summary.value(QStringLiteral("changed")).toLongLong();
    int firstStayed = -1;
    QString why;
    // The condition on firstStayed ends the loop at the first match, so later rows cannot replace
    // the reason.
    for (qsizetype i = 0; i < rows.size() && firstStayed < 0; ++i) {
        const QVariantMap row = rows[i].toMap();
        const QString outcome = row.value(QStringLiteral("outcome")).toString();
        if (outcome == u"failed" || outcome == u"skipped" || outcome == u"changed") {
            firstStayed = static_cast<int>(i);
            why = statusLine(outcome, row.value(QStringLiteral("reasonTitle")).toString());
        }
    }
    QString stayedLine;
    // Needs both a count from the summary and a matching row to take the reason from. With 2
    // failed, 1 skipped and a first reason of "In use", the English line reads "3 items stayed: In
    // use".
    if (stayed > 0 && firstStayed >= 0)
        stayedLine = Texts::counted("%lld items stayed: %@", stayed).replace(QStringLiteral("%@"), why);
    panel[QStringLiteral("stayedLine")] = stayedLine;
    panel[QStringLiteral("firstStayedRow")] = firstStayed;
    return panel;
}

} // namespace kelvarin
