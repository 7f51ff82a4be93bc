#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace kelvarin {

// The texts of the notice shown over a screen whose disk was ejected.
class DisconnectedNoticeTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    static DisconnectedNoticeTexts* create(QQmlEngine*, QJSEngine*) { return new DisconnectedNoticeTexts; }

    Q_INVOKABLE static QString title(const QString& name);
    // What is still shown and how to get a fresh scan, as sentences joined by one space.
    Q_INVOKABLE static QString detail(bool showsResult, const QDateTime& ejectedAt, bool isPartial);
    static QString detail(bool showsResult, const QDateTime& ejectedAt, bool isPartial, const QDateTime& now);
    Q_INVOKABLE static QString buttonLabel(const QString& startupName);
    // The time alone for today, else the abbreviated date and the time.
    static QString ejectedTime(const QDateTime& ejectedAt, const QDateTime& now);
};

} // namespace kelvarin
