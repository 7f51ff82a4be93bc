#pragma once

#include "Features/Explorer/ExplorerModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace kelvarin {

class ScanSession;

// What the Explorer's header and banner say beyond the model's own texts: the "Not scanned" fact
// and the list it opens, the search line and the banner's sentence. Main thread only; values are
// read when asked and announced by `changed`.
class ExplorerHeaderValues : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelvarin::ExplorerModel* model READ model WRITE setModel NOTIFY modelChanged)
    // The fact shows only where the model has a figure for the space the scan did not count.
    Q_PROPERTY(bool showsNotScanned READ showsNotScanned NOTIFY changed)
    Q_PROPERTY(QString notScannedValue READ notScannedValue NOTIFY changed)
    Q_PROPERTY(bool notScannedLocked READ notScannedLocked NOTIFY changed)
    // Opens the list only when the session's result lists an unreadable item.
    Q_PROPERTY(bool canOpenUnreadable READ canOpenUnreadable NOTIFY changed)
    Q_PROPERTY(QVariantMap unreadable READ unreadable NOTIFY changed)
    Q_PROPERTY(QString searchTitle READ searchTitle NOTIFY changed)
    // "200 of 1,250 shown" or "1,250 results".
    Q_PROPERTY(QString searchCount READ searchCount NOTIFY changed)
    Q_PROPERTY(QString bannerMessage READ bannerMessage NOTIFY changed)
    // {name, ejectedAt, hasEjectedAt, showsResult, isPartial} for the disconnected disk's notice.
    Q_PROPERTY(QVariantMap disconnected READ disconnected NOTIFY changed)

public:
    explicit ExplorerHeaderValues(QObject* parent = nullptr);

    ExplorerModel* model() const { return model_; }
    void setModel(ExplorerModel* model);

    bool showsNotScanned() const;
    QString notScannedValue() const;
    bool notScannedLocked() const;
    bool canOpenUnreadable() const;
    QVariantMap unreadable() const;
    QString searchTitle() const;
    QString searchCount() const;
    QString bannerMessage() const;
    QVariantMap disconnected() const;

Q_SIGNALS:
    void modelChanged();
    void changed();

private:
    ScanSession* session() const;
    void watchSession();

    QPointer<ExplorerModel> model_;
    QPointer<ScanSession> watched_;
    std::vector<QMetaObject::Connection> modelConnections_;
    std::vector<QMetaObject::Connection> sessionConnections_;
};

} // namespace kelvarin
