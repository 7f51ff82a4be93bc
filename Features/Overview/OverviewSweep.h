#pragma once

#include "Features/ScanSessions/ScanSession.h"
#include "Visualization/CityScene.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kelvarin {

// Hands the shown session's scan progress to the city's sweep while it scans, and ends the sweep
// when the scan leaves scanning: with the flash when it completed, without when it stopped or failed.
class OverviewSweep : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kelvarin::CityScene* scene READ scene WRITE setScene NOTIFY sceneChanged)
    Q_PROPERTY(kelvarin::ScanSession* session READ session WRITE setSession NOTIFY sessionChanged)

public:
    using QObject::QObject;

    // The counted share of the volume's used bytes while scanning, at most 0.99; 0 while either is
    // unknown; none unless scanning.
    static std::optional<double> progress(const ScanSession& session);

    CityScene* scene() const { return scene_; }
    void setScene(CityScene* scene);
    ScanSession* session() const { return session_; }
    void setSession(ScanSession* session);

Q_SIGNALS:
    void sceneChanged();
    void sessionChanged();

private:
    void attach();
    void progressDidChange();
    void phaseDidChange();

    QPointer<CityScene> scene_;
    QPointer<ScanSession> session_;
    std::optional<double> progress_;
    ScanSession::Phase phase_ = ScanSession::Phase::idle;
    QMetaObject::Connection connections_[3];
};

} // namespace kelvarin
