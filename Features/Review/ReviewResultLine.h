#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace kelvarin {

// What a result row and the result panel say about a finished run: the status line, symbol, tone and
// label of each outcome, and the panel's badge and sums.
class ReviewResultLine : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Outcome names as the store gives them: moved, freed, changed, failed, skipped, unknown.
    // `reasonTitle` is the title of the row's reason, or empty.
    Q_INVOKABLE static QString statusLine(const QString& outcome, const QString& reasonTitle);
    Q_INVOKABLE static QString symbol(const QString& outcome);
    // A ramp name of the palette: success, neutral or warning.
    Q_INVOKABLE static QString tone(const QString& outcome);
    Q_INVOKABLE static QString symbolLabel(const QString& outcome);

    // The panel's header from the result rows and the run summary: nothingMoved, trashedBytes,
    // freedBytes, showsTrash, showsTools, trashLabel, showsCaption, warning (the history line or ""),
    // stayedLine (how many items stayed in the list and the first one's reason, or "") and
    // firstStayedRow (that row's place in `rows`, or -1).
    Q_INVOKABLE static QVariantMap panel(const QVariantList& rows, const QVariantMap& summary);
};

} // namespace kelvarin
