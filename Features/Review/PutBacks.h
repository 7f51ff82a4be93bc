#pragma once

#include "Features/Review/HistoryQueue.h"
#include "FileSystemPrimitives/Uuid.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace kelvarin {

// Puts items moved to the Trash back, and holds what could not go back until the alerts are
// answered. Recovery does the work; any page that puts an item back goes through it, so the same
// alerts show wherever the put back started. Main thread only.
class PutBacks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Recovery's model puts items back")
    Q_PROPERTY(int conflictCount READ conflictCount NOTIFY conflictsChanged)
    Q_PROPERTY(QVariantMap conflict READ firstConflict NOTIFY conflictsChanged)
    Q_PROPERTY(QString failure READ failureText WRITE setFailureText NOTIFY failureChanged)
    // What was found put back already by another program, so nothing moved; "" when none waits.
    Q_PROPERTY(QString notice READ noticeText NOTIFY noticeChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)

public:
    using QObject::QObject;
    using Done = std::function<void()>;

    // Puts one item back where it was moved from; `done` runs once it has been tried.
    virtual std::shared_ptr<QueuedTask> putBackItem(const Uuid& itemID, Done done) = 0;

    virtual int conflictCount() const = 0;
    // The conflict the alert shows first: itemID, title, message, canChoose, startFolder.
    virtual QVariantMap firstConflict() const = 0;
    virtual QString failureText() const = 0;
    virtual void setFailureText(const QString& text) = 0;
    virtual QString noticeText() const = 0;
    virtual bool isWorking() const = 0;

    // The folder's path is taken from the URL's percent-encoded bytes.
    Q_INVOKABLE virtual void putBackConflictInto(const QString& itemID, const QUrl& folder) = 0;
    Q_INVOKABLE virtual void dismissConflict(const QString& itemID) = 0;
    Q_INVOKABLE void clearFailure() { setFailureText({}); }
    Q_INVOKABLE virtual void clearNotice() = 0;

signals:
    void conflictsChanged();
    void failureChanged();
    void noticeChanged();
    void isWorkingChanged();
};

} // namespace kelvarin
