/*
 * Keeps the ring, its label and the phase name in step with one scan session. Session signals and
 * a minute timer all lead to refresh, which recomputes everything from the session's current state
 * and then emits ringChanged. A press goes the other way, stopping the session or asking for a new
 * scan.
 */
#include "Features/Shell/ScanRingState.h"

#include <QMetaMethod>

namespace kelvarin {

ScanRingState::ScanRingState(QObject* parent)
    : ScanRingState([] { return QDateTime::currentDateTime(); }, parent) {}

ScanRingState::ScanRingState(Clock clock, QObject* parent) : QObject(parent), clock_(std::move(clock)) {
    // The label and the fresh kind age with the clock alone, when the session sends no signal.
    minute_.setInterval(60'000);
    connect(&minute_, &QTimer::timeout, this, &ScanRingState::refresh);
    minute_.start();
    refresh();
}

void ScanRingState::setSession(ScanSession* session) {
    if (session_ == session)
        return;
    // Without this the previous session would go on triggering refreshes. Handles that were never
    // connected are harmless here.
    for (auto& c : connections_)
        disconnect(c);
    session_ = session;
    if (session) {
        connections_[0] = connect(session, &ScanSession::phaseChanged, this, &ScanRingState::refresh);
        connections_[1] = connect(session, &ScanSession::countersChanged, this, &ScanRingState::refresh);
        connections_[2] = connect(session, &ScanSession::disconnectedChanged, this, &ScanRingState::refresh);
        connections_[3] = connect(session, &ScanSession::datesChanged, this, &ScanRingState::refresh);
        connections_[4] = connect(session, &ScanSession::volumeChanged, this, &ScanRingState::refresh);
    }
    // Handlers called directly by this signal run while ring_ and label_ still hold the previous
    // session's values; refresh replaces them next.
    emit sessionChanged();
    refresh();
}

bool ScanRingState::isShown() const {
    return session_ && session_->phase() != ScanSession::Phase::idle;
}

void ScanRingState::refresh() {
    // With no session the phase stays idle, which ScanRing::of turns into unavailable.
    ScanRing::Input input{.phase = QStringLiteral("idle")};
    if (session_) {
        const auto phase = session_->phase();
        input.phase = QString::fromLatin1(name(phase));
        input.isDisconnected = session_->isDisconnected();
        if (const auto last = session_->lastScan())
            input.lastScan = QDateTime::fromMSecsSinceEpoch(
                std::chrono::duration_cast<std::chrono::milliseconds>(last->time_since_epoch()).count());
        input.volume = session_->volume();
        input.progressBytes =
            phase == ScanSession::Phase::updating ? session_->updatingBytes() : session_->countedBytes();
    }
    // Read once, so the kind and the label are judged at the same moment.
    const QDateTime now = clock_();
    ScanRing ring = ScanRing::of(input, now);
    QString label = ring.label(now);
    phase_ = input.phase;
    ring_ = std::move(ring);
    label_ = std::move(label);
    emit ringChanged();
}

void ScanRingState::press() {
    if (!session_)
        return;
    const auto phase = session_->phase();
    if (phase == ScanSession::Phase::scanning || phase == ScanSession::Phase::updating) {
        session_->stop();
    } else if (isEnabled()) {
        // A listener to startRequested takes over the start, and the scan is then not begun here;
        // with none connected, the session scans directly.
        if (isSignalConnected(QMetaMethod::fromSignal(&ScanRingState::startRequested)))
            emit startRequested();
        else
            session_->scan();
    }
}

} // namespace kelvarin
