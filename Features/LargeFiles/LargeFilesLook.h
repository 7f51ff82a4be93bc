#pragma once

#include <QDateTime>
#include <QFont>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace kelvarin {

// The Large Files presentation texts for the views, which the Duplicates, Leftovers and
// Applications headers share through the chip.
class LargeFilesLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    static LargeFilesLook* create(QQmlEngine*, QJSEngine*);

    // {symbol, title, detail, accent} of a status by case name and detail; empty for "available".
    Q_INVOKABLE QVariantMap statusDisplay(const QString& status, const QString& detail) const;
    // The kind chips in case order: {key, title, symbol, category}; the category is "" for none.
    Q_INVOKABLE QVariantList chips() const;
    Q_INVOKABLE QString shortAge(const QDateTime& date, const QDateTime& now) const;
    Q_INVOKABLE QString monthYear(const QDateTime& date) const;
    // "3 files" and the selection bar's sentence on files an add refused.
    Q_INVOKABLE QString fileCount(qint64 count) const;
    Q_INVOKABLE QString refusedText(qint64 count) const;
    Q_INVOKABLE double shareWidth(qint64 allocated, qint64 largest, double trackWidth) const;
    // The text as it fits in `lines` lines `width` wide, wrapped anywhere: whole when it fits, else
    // its middle cut out for "…", keeping as much of both ends as fits (a name keeps its extension).
    Q_INVOKABLE QString middleElided(const QString& text, const QFont& font, double width, int lines) const;
};

} // namespace kelvarin
