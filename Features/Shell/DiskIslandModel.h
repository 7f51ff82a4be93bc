#pragma once

#include "Features/ScanSessions/ScanSessions.h"
#include "Features/Shell/DiskIslandState.h"
#include "Features/Shell/VolumeRow.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kelvarin {

// The disk island of a section: the chosen disk (or, for sections fixed to it, the startup
// disk), its ring and the menu of disks. Hovering lists the mounted volumes again on a worker
// thread, so a dead network mount cannot freeze the window; the list is applied on this thread.
class DiskIslandModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelvarin::ScanSessions* sessions READ sessions WRITE setSessions NOTIFY sessionsChanged)
    Q_PROPERTY(bool isFixed READ isFixed WRITE setFixed NOTIFY sessionsChanged)
    Q_PROPERTY(QString name READ name NOTIFY stateChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY stateChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY stateChanged)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY stateChanged)
    Q_PROPERTY(double usedShare READ usedShare NOTIFY stateChanged)
    Q_PROPERTY(bool isLow READ isLow NOTIFY stateChanged)
    Q_PROPERTY(bool isDisconnected READ isDisconnected NOTIFY stateChanged)
    Q_PROPERTY(QVariantList rows READ rowList NOTIFY stateChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY refreshingChanged)

public:
    explicit DiskIslandModel(QObject* parent = nullptr);
    ~DiskIslandModel() override;

    ScanSessions* sessions() const { return sessions_; }
    void setSessions(ScanSessions* sessions);
    bool isFixed() const { return isFixed_; }
    void setFixed(bool fixed);

    const DiskIslandState& state() const { return state_; }
    const std::vector<VolumeRow>& rows() const { return rows_; }
    QString name() const { return state_.name; }
    QString symbol() const { return state_.symbol; }
    QString summary() const { return state_.summary(); }
    QString tooltip() const;
    double usedShare() const { return state_.usedShare(); }
    bool isLow() const { return state_.isLow(); }
    bool isDisconnected() const { return state_.isDisconnected; }
    QVariantList rowList() const;
    bool isRefreshing() const { return pending_ != nullptr; }

    // Picks a row of the menu: selects that disk's session, starting no scan.
    Q_INVOKABLE void choose(int index);
    // The pointer entered the island: list the volumes again, off this thread.
    Q_INVOKABLE void refreshVolumes();
    void rebuild();

    static DiskIslandState stateFor(const ScanSessions& sessions, const std::vector<VolumeRow>& rows,
                                    bool fixed);

Q_SIGNALS:
    void sessionsChanged();
    void stateChanged();
    void refreshingChanged();

private:
    struct Listing;
    void watchSession(ScanSession* session, int slot);

    QPointer<ScanSessions> sessions_;
    bool isFixed_ = false;
    DiskIslandState state_;
    std::vector<VolumeRow> rows_;
    std::vector<QMetaObject::Connection> connections_;
    QMetaObject::Connection sessionConnections_[2][4];
    std::shared_ptr<Listing> pending_;
};

} // namespace kelvarin
