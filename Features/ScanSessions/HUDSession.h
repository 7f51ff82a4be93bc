#pragma once

#include "Features/HUD/HUDReadout.h"
#include "Features/ScanSessions/ScanSession.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <vector>

namespace kelvarin {

// A gate's name for a session's phase ("idle", "scanning", …), as the gates' views read it.
QString gatePhaseName(ScanSession::Phase phase);

// What the HUD reads of one scan session, as QML binds it: the phase, whether the map is still
// awaited, the volume's figures, the counters, the start of the scan and the six data sectors.
// Each group announces its own changes, and the sectors only when they differ, so the 0.1 s
// progress does not rebuild the sector rows.
class HUDSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelvarin::ScanSession* session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(QString phase READ phase NOTIFY stateChanged)
    Q_PROPERTY(bool isIdle READ isIdle NOTIFY stateChanged)
    Q_PROPERTY(bool isWaitingForMap READ isWaitingForMap NOTIFY stateChanged)
    Q_PROPERTY(bool isDisconnected READ isDisconnected NOTIFY stateChanged)
    Q_PROPERTY(QDateTime startedAt READ startedAt NOTIFY stateChanged)
    Q_PROPERTY(bool hasVolume READ hasVolume NOTIFY volumeChanged)
    Q_PROPERTY(double volumeTotal READ volumeTotal NOTIFY volumeChanged)
    Q_PROPERTY(double volumeFree READ volumeFree NOTIFY volumeChanged)
    Q_PROPERTY(double volumePurgeable READ volumePurgeable NOTIFY volumeChanged)
    Q_PROPERTY(double volumeReserved READ volumeReserved NOTIFY volumeChanged)
    // The used space, 0 without a capacity: what a scan has to map.
    Q_PROPERTY(double usedBytes READ usedBytes NOTIFY volumeChanged)
    Q_PROPERTY(QString usedText READ usedText NOTIFY volumeChanged)
    // {name, total, free, purgeable, reserved}, or null while the capacity is unknown.
    Q_PROPERTY(QVariant capacity READ capacity NOTIFY volumeChanged)
    Q_PROPERTY(double countedBytes READ countedBytes NOTIFY countersChanged)
    Q_PROPERTY(double countedFiles READ countedFiles NOTIFY countersChanged)
    // [{category, title, bytes, size, share}] in the readouts' order, from the session's classification.
    Q_PROPERTY(QVariantList sectors READ sectors NOTIFY sectorsChanged)

public:
    explicit HUDSession(QObject* parent = nullptr);

    ScanSession* session() const { return session_; }
    void setSession(ScanSession* session);

    QString phase() const;
    bool isIdle() const { return session_ && session_->phase() == ScanSession::Phase::idle; }
    bool isWaitingForMap() const;
    bool isDisconnected() const { return session_ && session_->isDisconnected(); }
    QDateTime startedAt() const;
    bool hasVolume() const { return session_ && session_->volume().has_value(); }
    double volumeTotal() const { return hasVolume() ? double(session_->volume()->total) : 0; }
    double volumeFree() const { return hasVolume() ? double(session_->volume()->free) : 0; }
    double volumePurgeable() const { return hasVolume() ? double(session_->volume()->purgeable) : 0; }
    double volumeReserved() const { return hasVolume() ? double(session_->volume()->reserved) : 0; }
    double usedBytes() const { return hasVolume() ? double(session_->volume()->used()) : 0; }
    QString usedText() const;
    QVariant capacity() const;
    double countedBytes() const { return session_ ? double(session_->countedBytes()) : 0; }
    double countedFiles() const { return session_ ? double(session_->countedFiles()) : 0; }
    QVariantList sectors() const;

signals:
    void sessionChanged();
    void stateChanged();
    void volumeChanged();
    void countersChanged();
    void sectorsChanged();

private:
    void attach(ScanSession* session);
    void refreshSectors();

    QPointer<ScanSession> session_;
    std::array<HUDReadout::Sector, 6> sectors_ = HUDReadout::sectors({});
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace kelvarin
