/*
 * Holds the inputs of a scan gate as writable properties and derives the progress, status and
 * warning from them on each read. Setters store through set(), which emits inputChanged, and the
 * properties share that one signal, so one changed input makes bindings read the derived values
 * again. Setters can run in any order, but each change signals by itself, so a binding may run
 * between two of them and see a partly updated input.
 */
#pragma once

#include "DesignSystem/HUDGateState.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kelvarin {

// What the scan gate shows for its session: the progress fraction, the status and its words.
// The section binds the session's values; `phase` is the session phase's name ("idle",
// "scanning", "done", "stopped", "failed", "updating").
class HUDGateModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString phase READ phase WRITE setPhase NOTIFY inputChanged)
    Q_PROPERTY(bool hasVolume READ hasVolume WRITE setHasVolume NOTIFY inputChanged)
    Q_PROPERTY(double volumeTotal READ volumeTotal WRITE setVolumeTotal NOTIFY inputChanged)
    Q_PROPERTY(double volumeFree READ volumeFree WRITE setVolumeFree NOTIFY inputChanged)
    Q_PROPERTY(double volumePurgeable READ volumePurgeable WRITE setVolumePurgeable NOTIFY inputChanged)
    Q_PROPERTY(double volumeReserved READ volumeReserved WRITE setVolumeReserved NOTIFY inputChanged)
    Q_PROPERTY(double countedBytes READ countedBytes WRITE setCountedBytes NOTIFY inputChanged)
    Q_PROPERTY(double countedFiles READ countedFiles WRITE setCountedFiles NOTIFY inputChanged)
    Q_PROPERTY(bool canScan READ canScan WRITE setCanScan NOTIFY inputChanged)
    Q_PROPERTY(bool isFinishing READ isFinishing WRITE setIsFinishing NOTIFY inputChanged)
    Q_PROPERTY(double fraction READ fraction NOTIFY inputChanged)
    Q_PROPERTY(QString status READ status NOTIFY inputChanged)
    Q_PROPERTY(int percent READ percent NOTIFY inputChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY inputChanged)
    Q_PROPERTY(bool warning READ warning NOTIFY inputChanged)
    Q_PROPERTY(QString filesText READ filesText NOTIFY inputChanged)
public:
    using QObject::QObject;

    QString phase() const { return phase_; }
    void setPhase(const QString& phase);
    bool hasVolume() const { return hasVolume_; }
    void setHasVolume(bool v) { set(hasVolume_, v); }
    double volumeTotal() const { return double(total_); }
    // QML numbers are doubles, so byte counts cross as double and are kept as qint64. The cast
    // drops the fraction (1.9 becomes 1), and the value must be finite and fit a qint64.
    void setVolumeTotal(double v) { set(total_, qint64(v)); }
    double volumeFree() const { return double(free_); }
    void setVolumeFree(double v) { set(free_, qint64(v)); }
    double volumePurgeable() const { return double(purgeable_); }
    void setVolumePurgeable(double v) { set(purgeable_, qint64(v)); }
    double volumeReserved() const { return double(reserved_); }
    void setVolumeReserved(double v) { set(reserved_, qint64(v)); }
    double countedBytes() const { return double(countedBytes_); }
    void setCountedBytes(double v) { set(countedBytes_, qint64(v)); }
    double countedFiles() const { return double(countedFiles_); }
    void setCountedFiles(double v) { set(countedFiles_, qint64(v)); }
    bool canScan() const { return canScan_; }
    void setCanScan(bool v) { set(canScan_, v); }
    bool isFinishing() const { return isFinishing_; }
    void setIsFinishing(bool v) { set(isFinishing_, v); }

    HUDGate::Input input() const;
    double fraction() const { return HUDGate::progress(input()); }
    QString status() const;
    // Taken from the status rather than worked out from fraction(), so it is the same number
    // statusText() prints.
    int percent() const { return HUDGate::status(input()).percent; }
    QString statusText() const;
    bool warning() const { return HUDGate::isWarning(HUDGate::status(input()).kind); }
    QString filesText() const;

    // Gives nullopt for text that names no phase; the caller picks the fallback.
    static std::optional<HUDGate::Phase> parsePhase(const QString& text);
    static QString phaseName(HUDGate::Phase phase);

signals:
    void inputChanged();

private:
    // Both arguments must have the same type T, which is why the numeric setters cast to qint64
    // first. An equal value returns early, so a binding that writes the same value again causes no
    // further updates.
    template <class T> void set(T& field, T value) {
        if (field == value)
            return;
        // Stored before the signal, since directly connected slots read the properties back at
        // once.
        field = value;
        emit inputChanged();
    }

    QString phase_ = QStringLiteral("idle");
    bool hasVolume_ = false;
    // The four volume figures count only while hasVolume_ is true. countedFiles_ is not part of
    // input(); it feeds filesText() alone.
    qint64 total_ = 0, free_ = 0, purgeable_ = 0, reserved_ = 0, countedBytes_ = 0, countedFiles_ = 0;
    bool canScan_ = true;
    bool isFinishing_ = false;
};

} // namespace kelvarin
