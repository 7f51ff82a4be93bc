#pragma once

#include "Features/ScanSessions/ScanSession.h"
#include "Features/Shell/ScanRing.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace kelvarin {

// The scan island's ring for one session: re-read on every session change and once a minute, so
// a last scan crossing the one-day mark dims without any session change.
class ScanRingState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelvarin::ScanSession* session READ session WRITE setSession NOTIFY sessionChanged)
    Q_PROPERTY(bool isShown READ isShown NOTIFY ringChanged)
    Q_PROPERTY(QString kind READ kindName NOTIFY ringChanged)
    Q_PROPERTY(double progress READ progress NOTIFY ringChanged)
    Q_PROPERTY(QString label READ label NOTIFY ringChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY ringChanged)
    // What the section's scan gate reads of the same session.
    Q_PROPERTY(QString phase READ phase NOTIFY ringChanged)
    Q_PROPERTY(bool hasVolume READ hasVolume NOTIFY ringChanged)
    Q_PROPERTY(double volumeTotal READ volumeTotal NOTIFY ringChanged)
    Q_PROPERTY(double volumeFree READ volumeFree NOTIFY ringChanged)
    Q_PROPERTY(double volumePurgeable READ volumePurgeable NOTIFY ringChanged)
    // The one used figure: blocks reserved for root are neither free nor used.
    Q_PROPERTY(double volumeUsed READ volumeUsed NOTIFY ringChanged)

public:
    using Clock = std::function<QDateTime()>;

    explicit ScanRingState(QObject* parent = nullptr);
    ScanRingState(Clock clock, QObject* parent = nullptr);

    ScanSession* session() const { return session_; }
    void setSession(ScanSession* session);

    const ScanRing& ring() const { return ring_; }
    bool isShown() const;
    QString kindName() const { return QString::fromLatin1(name(ring_.kind)); }
    double progress() const { return ring_.progress; }
    QString label() const { return label_; }
    bool isEnabled() const { return ring_.kind != ScanRing::Kind::unavailable; }
    QString phase() const { return phase_; }
    bool hasVolume() const { return session_ && session_->volume().has_value(); }
    double volumeTotal() const { return hasVolume() ? double(session_->volume()->total) : 0; }
    double volumeFree() const { return hasVolume() ? double(session_->volume()->free) : 0; }
    double volumePurgeable() const { return hasVolume() ? double(session_->volume()->purgeable) : 0; }
    double volumeUsed() const { return hasVolume() ? double(session_->volume()->used()) : 0; }

    // The click: stops a running scan or update, else starts one.
    Q_INVOKABLE void press();
    // Re-reads the session at the clock's time (the minute tick calls it).
    void refresh();

Q_SIGNALS:
    void sessionChanged();
    void ringChanged();
    // A section with its own start action handles the click itself when connected.
    void startRequested();

private:
    Clock clock_;
    QPointer<ScanSession> session_;
    QMetaObject::Connection connections_[5];
    ScanRing ring_;
    QString label_;
    QString phase_ = QStringLiteral("idle");
    QTimer minute_;
};

} // namespace kelvarin
